-- The "arg" table holds the extra arguments and their count in "n".
function f(a, ...)
	out("a=", a, " n=", arg.n, " first=", arg[1], " last=", arg[arg.n])
end
f(1, 2, 3, 4)
f(1)
f()
function count(...) return arg.n end
out("nil holes: ", count(nil, nil, nil))
-- A last call in an argument list gives all its results, also in
-- parentheses; elsewhere it gives one.
function three() return 1, 2, 3 end
out("spread: ", count(three()), " ", count(three(), 9), " ", count((three())))
