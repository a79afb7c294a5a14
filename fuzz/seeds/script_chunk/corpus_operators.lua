-- ".." and "^" are right associative; "^" has no meaning without the "pow"
-- tag method.
out("concat: ", "a" .. "b" .. "c" .. 1 .. 2)
out("mixed: ", 1 .. "" == "1")
settagmethod(tag(1), "pow", function(a, b) return "(" .. a .. "^" .. b .. ")" end)
out("pow: ", 2 ^ 3 ^ 2)
out("precedence: ", 1 + 2 * 3 - 4 / 2, " ", 2 ^ 2 .. "!", " ", not nil == 1)
out("comparisons: ", 1 < 2, " ", "a" < "b", " ", "abc" < "abd", " ", "" < "a")
out("and/or: ", nil and 1, " ", 1 and 2, " ", nil or "d", " ", 1 or 2)
out("string arithmetic: ", "10" + 5, " ", "3" * "4")
