s=('a'):rep(1e6) string.find(s,('a?'):rep(1e6))
