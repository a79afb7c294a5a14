-- Locals and whole numbers joined with the arithmetic, comparison, field,
-- method, call and return after them, with operands of every kind, and
-- jumps that land inside such a run of instructions.
local a = 3
local b = "4"
local c = 5.5
out(a + c, " ", a - c, " ", a * c, " ", a / c)
out(a + b, " ", a - b, " ", a * b, " ", a / b)
out(b + a, " ", b - a, " ", b * a, " ", b / a)
out(a + 2, " ", a - 2, " ", a * 2, " ", a / 2, " ", b * 2, " ", b / 2)
out(a + c * a, " ", a - c / a, " ", a * c - a, " ", a / c + a, " ", c - a - a, " ", c / a / a)
out(b + c * a, " ", a - b / a, " ", a * c - b, " ", c + a * b)
local s = 0
for i = 1, 30 do for j = 1, 20 do s = s + i * j - j / 4 end end
out("nested loops: ", s)
local k = 0
while k < 1000 do k = k + 1 end
out("while: ", k)
for v = 1, 3 do
	local r = ""
	if v < 2 then r = r .. "<" end
	if v <= 2 then r = r .. "<=" end
	if v > 2 then r = r .. ">" end
	if v >= 2 then r = r .. ">=" end
	if v == 2 then r = r .. "==" end
	if v ~= 2 then r = r .. "~=" end
	if v < -1 then r = r .. "neg" end
	if a < v then r = r .. " a<v" end
	if v <= a then r = r .. " v<=a" end
	out(v, ": ", r)
end
local text = "2"
if text == 2 then out("string equals number") else out("string differs from number") end
if text ~= 2 then out("~= holds") end
local yes = 1
local no = nil
local d = 10
out((yes and a or c) + d, " ", (no and a or c) + d)
out((yes and a or c) * d, " ", (no and a or c) - d)
if (no and a or c) < 6 then out("jump into a run: below") end
if (yes and a or c) >= 3 then out("jump into a run: at least") end

-- Fields of tables that share key names, in different places of their tables.
local p = {n = 1, x = 2, y = 3}
local q = {z = 9, y = 8, x = 7, n = 6}
local total = 0
for i = 1, 50 do total = total + p.n + q.n + p.x * q.x - q.y end
out("fields: ", total)
p.n = nil
out("erased field: ", p.n)
for i = 1, 3000 do local t = {i} end
p.n = 5
out("field again: ", p.n, " ", q.n)
local key = "y"
out("indexed: ", p[key], " ", q[key], " ", p["missing"])

-- Methods, calls and returns of locals.
Account = {balance = 0}
function Account:deposit(v) self.balance = self.balance + v return self end
function Account:get() return self.balance end
local acc = {balance = 100, deposit = Account.deposit, get = Account.get}
for i = 1, 10 do acc:deposit(i) end
out("balance: ", acc:get(), " ", acc:deposit(0.5):get())
function pair(x) return x, x * 2 end
function one(x) return x end
local u, w = one(7)
out("padded: ", u, " ", w)
local e, f, g = pair(4)
out("pair: ", e, " ", f, " ", g)
local h = pair(5)
out("cut: ", h)
function depth(n) if n <= 0 then return 0 end return depth(n - 1) + 1 end
out("depth: ", depth(5000))
function sum(n, acc2) if n == 0 then return acc2 end return sum(n - 1, acc2 + n) end
out("tail sum: ", sum(10000, 0))
function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
out("fib: ", fib(20))
for x = 0.5, 2, 0.5 do out("step: ", x) end
for x = 3, 1, -1 do out("down: ", x) end

-- A local plus a whole number as the last argument, arithmetic returned and
-- a field set from itself, with operands that are not numbers or tables.
function twice(x) return x * 2 end
local num = 20
local str = "21"
out("argument: ", twice(num + 1), " ", twice(str + 1), " ", twice(str - 1))
function joined(x, y) return x + y end
function scaled(x, y) return x * y end
function parts(x, y) return x / y end
function less(x, y) return x - y end
out("returned: ", joined(1, 2), " ", joined("3", 4), " ", scaled(5, "6"), " ", parts("9", "3"), " ", less(1, 0.5))
local box = {n = 1, s = "a"}
box.n = box.n + 4
box.s = box.s .. "b"
box.m = box.m
local other = box
other.n = box.n * 3
out("set from itself: ", box.n, " ", box.s, " ", box.m)
local plain = {}
plain.count = (plain.count or 0) + 1
plain.count = plain.count + 1
out("missing then present: ", plain.count)

-- A method of a local called with a local, on two receivers.
local meter = {total = 0}
function meter:add(v) self.total = self.total + v return self.total end
local step = 3
out("method: ", meter:add(step), " ", meter:add(step))
local other2 = {total = 10}
other2.add = meter.add
out("copied method: ", other2:add(step), " ", meter.total)

-- Elements compared with a local in loops, by every comparison, with
-- elements and locals that are numbers, strings and numeric strings, and
-- absent keys; locals stepped at the end of a loop, numbers and numeric
-- strings.
local values = {5, 3, 7.5, 8, 1, 10, 2}
local probes = {4, 5, 8}
for p = 1, 3 do
	local probe = probes[p]
	local r = ""
	for i = 1, 7 do
		if values[i] < probe then r = r .. "<" end
		if values[i] <= probe then r = r .. "l" end
		if values[i] > probe then r = r .. ">" end
		if values[i] >= probe then r = r .. "g" end
		if values[i] == probe then r = r .. "=" end
		if values[i] ~= probe then r = r .. "~" end
	end
	out("element against ", probe, ": ", r)
end
local words = {"pear", "fig", "apple", "10", "9"}
local word = "fig"
local digits = "5"
local hits = ""
for i = 1, 5 do
	if words[i] < word then hits = hits .. "<" end
	if words[i] >= word then hits = hits .. "g" end
	if words[i] == word then hits = hits .. "=" end
	if words[i] ~= digits then hits = hits .. "~" end
	if words[i] < digits then hits = hits .. "d" end
	if values[i] == digits then hits = hits .. "s" end
end
out("words: ", hits)
local numbers = {9, 4, 7, 1, 8, 2, 6, 3, 5}
local limit = 5
local n = 1
while numbers[n] ~= limit do n = n + 1 end
out("found at: ", n)
local k2 = 9
while numbers[k2] >= limit do k2 = k2 - 1 end
out("from the end: ", k2)
local missing = 0
local m = 20
while numbers[m] == nil and m > 0 do m = m - 1 missing = missing + 1 end
out("absent keys passed: ", missing)
local absent = nil
local nils = 0
for i = 8, 12 do if numbers[i] == absent then nils = nils + 1 end if numbers[i] ~= absent then nils = nils + 100 end end
out("absent against nil: ", nils)
for i = 2, 9 do
	local v = numbers[i]
	local j = i - 1
	while j >= 1 and numbers[j] > v do numbers[j + 1] = numbers[j] j = j - 1 end
	numbers[j + 1] = v
end
out("sorted: ", numbers[1], numbers[2], numbers[3], numbers[4], numbers[5], numbers[6], numbers[7], numbers[8], numbers[9])
local text2 = "3"
local laps = 0
while laps < 4 do text2 = text2 + 1 laps = laps + 1 end
out("stepped numeric string: ", text2, " ", laps)
local down = 10
while down > 0 do down = down - 3 end
out("stepped down: ", down)

-- Fields set from themselves while their table grows and loses entries, and
-- elements read at number keys that are not whole, out of range or NaN.
local grow = {n = 0, f = 0.5}
for i = 1, 200 do
	grow["k" .. i] = i
	grow.n = grow.n + 1
	grow.f = grow.f * 2
	if i == 100 then grow.f = nil grow.f = 1 end
end
out("grown: ", grow.n, " ", grow.f, " ", grow.k150)
local arr = {10, 20, 30}
local keys = {0.5, 1, 1.5, 2, 3, 3.5, 4, 0, -1, 1e300, -1e300, 0 / 0, 2.0000001}
local seen = ""
for i = 1, 13 do
	local v = arr[keys[i]]
	if v == nil then seen = seen .. "n " else seen = seen .. v .. " " end
end
out("number keys: ", seen)
arr[2] = arr[2] + 0.25
arr[3] = "x"
arr[3] = arr[1] + 1
arr[1] = "y"
out("stored: ", arr[1], " ", arr[2], " ", arr[3])
local src = {4, 5, 6}
local dst = {}
for i = 1, 3 do local j = 4 - i dst[i] = src[j] end
local half = 1.5
dst[half] = src[half]
local absentValue = dst[half]
dst[half] = half
local name = "w"
dst[name] = name
local again = dst
for i = 1, 3 do local j = i + 3 again[j] = dst[i] end
out("copied: ", dst[1], dst[2], dst[3], dst[4], dst[5], dst[6], " ", absentValue, " ", dst[1.5], " ", dst.w)

-- Scans of a table by a stepped key, with every comparison, an element that
-- is a string passed by one, elements compared with a local that is not a
-- number, a key that is also the bound, and steps up and down.
local row = {3, 8, 1, 9, 4, 4, 7, "5", 2, 6}
local bound = 7
local scans = ""
local at = 1 while row[at] ~= bound do at = at + 1 end scans = scans .. at .. " "
at = 1 while row[at] == 3 do at = at + 1 end scans = scans .. at .. " "
at = 1 while row[at] < bound do at = at + 1 end scans = scans .. at .. " "
at = 7 while row[at] > 1 do at = at - 1 end scans = scans .. at .. " "
at = 5 while row[at] <= 4 do at = at + 1 end scans = scans .. at .. " "
at = 9 while row[at] >= 2 do at = at - 2 end scans = scans .. at .. " "
local two = 2 at = 1 while row[at] ~= two do at = at + 1 end scans = scans .. at .. " "
local none = nil at = 1 while row[at] ~= none do at = at + 1 end scans = scans .. at .. " "
local self = 1 local ones = {1, 2, 3, 4, 9} while ones[self] <= self do self = self + 1 end scans = scans .. self .. " "
local words = {"a", "b", "c"} local w = 1 local c = "c" while words[w] < c do w = w + 1 end scans = scans .. w
out("scans: ", scans)
