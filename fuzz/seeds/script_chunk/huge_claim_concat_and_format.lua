local s = "abcdefgh"
for i = 1, 40 do s = s .. s end
t = {}
t[2147483647] = s
u = format("%2147483647d", 1)
