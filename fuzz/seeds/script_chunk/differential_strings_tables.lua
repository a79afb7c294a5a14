local t = {}
for i = 1, 20 do t[i] = i * 2 end
local s = ""
for i = 1, 20 do s = s .. t[i] .. "," end
out(s)
local r = {name = "rec", size = 3, ["with space"] = "yes"}
out(r.name, " ", r.size, " ", r["with space"], " ", r.missing)
r.size = r.size + 1
r["name"] = r.name .. "!"
out(r.name, " ", r.size)
local nested = {inner = {deeper = {value = 42}}}
out(nested.inner.deeper.value)
local list = {"a", "b", "c"; n = 3}
out(list[1], list[2], list[3], list.n)
out("escapes: \65\066 [\t] \"q\" \\")
local keys = {}
keys[1.5] = "f" keys["1"] = "s" keys[1] = "n"
out(keys[1.5], keys["1"], keys[1], keys[3 / 2])
