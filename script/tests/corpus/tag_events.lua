-- Every tag event, through a tag of tables and the basic tags.
local T = newtag()
function new(v) return settag({v = v}, %T) end
settagmethod(T, "index", function(t, k) return "index:" .. k end)
settagmethod(T, "add", function(a, b, e) return e .. ":" .. rawv(a) .. "+" .. rawv(b) end)
settagmethod(T, "sub", function(a, b, e) return e end)
settagmethod(T, "mul", function(a, b, e) return e end)
settagmethod(T, "div", function(a, b, e) return e end)
settagmethod(T, "pow", function(a, b, e) return e end)
settagmethod(T, "unm", function(a, b, e) return e .. ":" .. type(b) end)
settagmethod(T, "lt", function(a, b) return rawv(a) < rawv(b) end)
settagmethod(T, "concat", function(a, b, e) return e .. ":" .. rawv(a) .. rawv(b) end)
function rawv(x) if type(x) == "table" then return x.v else return x end end
local a, b = new(1), new(2)
out(a.missing)
out(a + b, " ", a + 5, " ", 5 + a)
out(a - b, " ", a * b, " ", a / b, " ", a ^ b)
out(-a)
out(a < b, " ", b < a, " ", a > b)
out(a .. b, " ", "s" .. a)
-- gettable and settable replace the whole access.
local G = newtag()
settagmethod(G, "gettable", function(t, k) return "get " .. k end)
settagmethod(G, "settable", function(t, k, v) out("set ", k, "=", v) end)
local g = settag({}, G)
out(g.x)
g.y = 3
-- getglobal and setglobal act on globals whose value has the tag.
local W = newtag()
watched = settag({}, W)
settagmethod(W, "getglobal", function(name, value) return "global " .. name end)
settagmethod(W, "setglobal", function(name, old, new) out("setglobal ", name, " ", new) end)
out(watched)
watched = 5
-- The method still acts after a pass ends (a saved heap read back, under --save-each-pass).
Sleep(1)
out(watched)
-- "function": calling a value of the tag.
local F = newtag()
settagmethod(F, "function", function(self, x) return "called with " .. x end)
local callable = settag({}, F)
out(callable(42))
-- "gc" runs for user data the collector finds unreachable.
U = newtag()
settagmethod(U, "gc", function(u) out("gc of a user datum, tag is U: ", tag(u) == U) end)
function drop() newuserdata(U) end
drop()
collectgarbage()
out("after the collection")
-- Tables do not take "gc".
settagmethod(tag({}), "gc", function() end)
