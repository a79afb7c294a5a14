local x = 0
for i = 1, 1000 do x = x + i * i - i / 4 end
out(x)
out(7 / 2, " ", -7 / 2, " ", 1 / 3, " ", 2 / 3, " ", 1e300 * 10)
out(0.1 + 0.2, " ", 1e15 + 0.5, " ", 123456789 * 987654321)
local s = 0
local i = 10
while i > 0 do s = s + i i = i - 3 end
out("while: ", s, " ", i)
repeat i = i + 7 until i > 30
out("repeat: ", i)
out("10" + 5, " ", "0x" .. 10, " ", 2 * "3.5")
