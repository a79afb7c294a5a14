-- A constructor has a list part and a record part in either order,
-- separated by ";".
local t = {1, 2, 3; a = "x", b = "y"}
out(t[1], t[2], t[3], t.a, t.b)
local u = {a = 1, ["b c"] = 2; "p", "q",}
out(u.a, u["b c"], u[1], u[2])
local e = {;}
out("empty parts: ", getn(e))
-- A call in a constructor gives only its first result, also at the end.
function two() return "m", "n" end
local v = {two(), two()}
out("list: ", v[1], v[2], v[3], v[4])
local w = {[1+1] = "two", [2*3] = "six"}
out("computed keys: ", w[2], w[6])
