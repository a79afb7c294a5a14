function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
out("fib(20) = ", fib(20))
function fact(n) if n <= 1 then return 1 end return n * fact(n - 1) end
out("fact(20) = ", fact(20), " fact(25) = ", fact(25))
function ack(m, n)
	if m == 0 then return n + 1 end
	if n == 0 then return ack(m - 1, 1) end
	return ack(m - 1, ack(m, n - 1))
end
out("ack(2, 3) = ", ack(2, 3))
