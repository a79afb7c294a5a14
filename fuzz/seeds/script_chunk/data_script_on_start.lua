function OnStart()
	Message("The demo begins.")
end
