-- Threads that sleep deep inside calls and loops resume where they were.
function inner(depth, ...)
	if depth == 0 then
		Sleep(2)
		return arg.n, arg[1]
	end
	local n, first = inner(depth - 1, depth, "x")
	return n + 1, first
end
function walker(t)
	local sum = 0
	for k, v in t do
		for i = 1, 2 do
			sum = sum + v * i
			Sleep()
		end
	end
	out("walker sum ", sum)
end
function counter(name, ...)
	local total = 0
	local i = 1
	while i <= arg.n do
		total = total .. "," .. arg[i]
		Sleep(1)
		i = i + 1
	end
	out(name, " ", total)
end
StartThread(walker, {5, 6, 7})
StartThread(counter, "counter", "a", "b", "c")
out("inner gives ", inner(3, "p"))
x = 4
local closure = function(y) return y * %x end
x = 5
out("closure kept its copy: ", closure(2), " and x is ", x)
