# a first line starting with "#" is skipped
out("escapes: ", "tab[\t] quote[\"] back[\\] nl[\n]")
out("decimal: ", "\65\066\0677", " bell? ", "\97\98c")
out("single: ", 'it\'s', ' ', 'a "b"')
out("long: ", [[one
two [[nested]] three]])
out([[
the leading line feed stays in a long string]])
out("len via getn? ", getn({"a", "b"}))
local s = "x"
for i = 1, 5 do s = s .. s end
out("doubled: ", s)
out("escaped newline: ", "a\
b")
