x = strrep("ab", 1073741824)
y = strrep("a", 2147483647)
