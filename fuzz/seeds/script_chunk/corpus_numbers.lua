-- Numbers print with "%.16g".
out(1/3)
out(100, " ", 1e15, " ", 1e16, " ", 123456789012345678)
out(0.1 + 0.2)
out(-0.5, " ", 9007199254740992 == 9007199254740993)
out(1e300 * 1e10, " ", -1e300 * 1e10)
out(5 / 2, " ", 7 - 10)
-- "^" without a "pow" tag method is an error.
out(2^2)
