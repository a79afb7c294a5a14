function OnNewWeek(week)
	if week > 1 then
		Message("Another week passes.")
	end
end
