-- Upvalues are copies of the enclosing function's locals taken when the
-- closure is made (%name); later changes of the local are not seen.
function counter(start)
	local n = start
	local f = function(step) return %n + step end
	n = 100
	return f
end
local c = counter(5)
out("upvalue copy: ", c(1), " ", c(10))

-- A global named in %name is read when the closure is made.
g = "early"
function capture() return function() return %g end end
local h = capture()
g = "late"
out("global upvalue: ", h(), " now ", g)

-- Upvalues of tables share the table.
function make()
	local t = {v = 1}
	local get = function() return %t.v end
	t.v = 2
	return get
end
out("shared table: ", make()())

-- The same upvalue used twice in one function.
function twice(x) return function() return %x .. %x end end
out("twice: ", twice("ab")())
