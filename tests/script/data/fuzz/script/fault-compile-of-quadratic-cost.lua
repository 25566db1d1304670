loadstring('return ' .. ('a or '):rep(4e4) .. 'a')
