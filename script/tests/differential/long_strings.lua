-- Long strings grown by appending, built again another way, compared,
-- used as keys and read back.
function yes(c) if c then return "y" end return "n" end
local s = ""
for i = 1, 600 do s = s .. "ab" end
local d = "ab"
for i = 1, 9 do d = d .. d end
local e = d
for i = 1, 88 do e = e .. "ab" end
out(yes(s == e), yes(s == d), yes(s < e .. "a"), yes(d < s), yes(s > d), yes(s < d))
local keys = {}
keys[s] = "grown"
out(keys[e], " ", keys[d])
local mixed = "x"
for i = 1, 120 do mixed = mixed .. i .. "," end
local again = "x"
for i = 1, 120 do again = again .. (i .. ",") end
out(yes(mixed == again), " ", mixed)
local nested = mixed .. "|" .. again .. "|" .. mixed
out(yes(nested == mixed .. "|" .. mixed .. "|" .. mixed))
local digits = ""
for i = 1, 300 do digits = digits .. "1" end
out(yes(digits + 0 > 1e299), yes(digits .. "" == digits))
local built = ""
for i = 1, 30 do built = built .. "[" .. i .. "]" .. "-" .. i * 3 .. "-" .. "padding" .. "-" .. i end
out(built)
