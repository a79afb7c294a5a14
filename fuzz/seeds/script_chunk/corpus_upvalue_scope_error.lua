out("never printed")
function outer()
	local a = 1
	return function()
		return function() return %a end
	end
end
