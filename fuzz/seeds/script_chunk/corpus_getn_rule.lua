-- getn: the field "n" when it is a number, else the largest number key.
out(getn({1, 2, 3}))
out(getn({1; n = 7}))
out(getn({[10] = 1, [3] = 2}))
out(getn({1, 2; n = "x"}))
out(getn({}))
out(getn({[2.5] = 1}))
function f(...) return getn(arg) end
out(f(nil, nil))
