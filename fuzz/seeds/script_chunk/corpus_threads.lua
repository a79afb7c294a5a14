-- Threads run in creation order within a pass; Sleep(n) resumes n passes later.
pass = 0
function ticker()
	while pass < 5 do
		pass = pass + 1
		out("tick ", pass)
		Sleep()
	end
end
function sleeper(n)
	out("sleeper starts, sleeping ", n, " at pass ", pass)
	Sleep(n)
	out("sleeper wakes at pass ", pass)
end
StartThread(ticker)
StartThread(sleeper, 3)
out("main continues at once")
function failing() out("failing runs") local x = nil + 1 out("never") end
StartThread(failing)
-- A count of 0 does not stop the thread.
Sleep(0)
out("after Sleep(0)")
StartThread(function(a, b) out("args ", a, " ", b) end, "p", "q")
StartThread()
out("never: the error ended the main thread")
