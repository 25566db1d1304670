local ok = pcall(unpack, {}, -2^31, 2^31 - 1)
unpack({}, -2^31 + 2, 2^31 - 1)
