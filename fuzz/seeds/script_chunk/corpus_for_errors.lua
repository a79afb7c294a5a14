function try(f) StartThread(f) end
try(function() for i = 1, "x" do end end)
try(function() for i = {}, 2 do end end)
try(function() for k, v in 5 do end end)
try(function() for i = 1, 3 do i = "a" .. i out("body ", i) end end)
out("main done")
