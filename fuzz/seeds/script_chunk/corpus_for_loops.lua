-- Numeric loops: the limit is inclusive; a negative step counts down; a
-- step of 0 or a start past the limit runs nothing.
local s = ""
for i = 1, 3 do s = s .. i end
out("up: ", s)
s = ""
for i = 3, 1, -1 do s = s .. i end
out("down: ", s)
s = ""
for i = 1, 0 do s = s .. i end
out("empty: [", s, "]")
s = ""
for i = 1, 2, 0.5 do s = s .. i .. " " end
out("fraction: ", s)
s = ""
for i = "2", "4" do s = s .. i end
out("numeric strings: ", s)
-- The loop variable is the counter itself: assigning it moves the loop on.
local count = 0
for i = 1, 3 do i = i * 10 count = count + 1 end
out("count: ", count)
-- for k,v in t visits every entry once.
local t = {10, 20, 30; x = 1, y = 2}
local keys, sum = 0, 0
for k, v in t do keys = keys + 1 sum = sum + v end
out("table loop: ", keys, " entries, sum ", sum)
-- An empty table runs nothing.
for k, v in {} do out("never") end
-- Breaking out of both kinds.
for i = 1, 10 do if i == 4 then break end s = i end
out("break: ", s)
-- Errors of the loop control values.
for i = 1, 2, "x" do end
