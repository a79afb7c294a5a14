Point = {}
function Point.new(x, y) local p = {x = x, y = y, add = Point.add, len2 = Point.len2} return p end
function Point:add(o) return Point.new(self.x + o.x, self.y + o.y) end
function Point:len2() return self.x * self.x + self.y * self.y end
local p = Point.new(1, 2):add(Point.new(3, 4)):add(Point.new(-1, 0))
out(p.x, " ", p.y, " ", p:len2())
function sum(...)
	local s = 0
	for i = 1, arg.n do s = s + arg[i] end
	return s, arg.n
end
out(sum(1, 2, 3, 4))
out(sum())
function pass(...) return sum(1, 2) end
out(pass())
Counter = {n = 0}
function Counter:inc() self.n = self.n + 1 return self end
Counter:inc():inc():inc()
out("counter ", Counter.n)
