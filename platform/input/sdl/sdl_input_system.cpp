/*
 * Starts SDL's subsystems and creates devices that share one hub, and with it one sequence
 * counter. Controllers are enumerated as instance records, and CreateDevice later looks the
 * record's id up again to open the controller.
 */
#include "platform/input/sdl/sdl_input_system.h"

#include "platform/debug_output.h"
#include "platform/input/sdl/sdl_controller_device.h"
#include "platform/input/sdl/sdl_keyboard_device.h"
#include "platform/input/sdl/sdl_mouse_device.h"

#include <SDL2/SDL.h>
#include <string>

namespace NPlatform
{
namespace
{
class CSdlInputSystem : public IInputSystem
{
public:
	explicit CSdlInputSystem(bool hasControllers) : hasControllers(hasControllers), hub(std::make_shared<CSdlInputHub>()) {}

	~CSdlInputSystem() override
	{
		// SDL counts subsystem starts, so only those that succeeded are given back.
		if (hasControllers)
			SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
		SDL_QuitSubSystem(SDL_INIT_EVENTS);
	}

	std::shared_ptr<IInputDevice> CreateSystemDevice(EInputDeviceType type) override
	{
		if (type == IDT_KEYBOARD)
			return std::make_shared<CSdlKeyboardDevice>(hub);
		if (type == IDT_MOUSE)
			return std::make_shared<CSdlMouseDevice>(hub);
		return nullptr;
	}

	std::vector<SInputDeviceInstance> EnumAttachedControllers() override
	{
		std::vector<SInputDeviceInstance> found;
		if (!hasControllers)
			return found;
		for (int index = 0; index < SDL_NumJoysticks(); ++index)
		{
			if (!SDL_IsGameController(index))
				continue;
			const char *name = SDL_GameControllerNameForIndex(index);
			// The instance id is recorded because device indexes shift as controllers come and go.
			// SDL may have no name, and a std::string cannot be built from null.
			found.push_back(SInputDeviceInstance{SDL_JoystickGetDeviceInstanceID(index), IDT_GAMEPAD, name != nullptr ? name : ""});
		}
		return found;
	}

	std::shared_ptr<IInputDevice> CreateDevice(const SInputDeviceInstance &instance) override
	{
		if (!hasControllers)
			return nullptr;
		for (int index = 0; index < SDL_NumJoysticks(); ++index)
		{
			// A controller with id 3 listed at index 1 may sit at index 0 by now, so the index is
			// searched by id. One unplugged since the enumeration is not found and gives null.
			if (SDL_JoystickGetDeviceInstanceID(index) != instance.instanceId || !SDL_IsGameController(index))
				continue;
			SDL_GameController *controller = SDL_GameControllerOpen(index);
			if (controller == nullptr)
				return nullptr;
			return std::make_shared<CSdlControllerDevice>(hub, instance, controller);
		}
		return nullptr;
	}

private:
	bool hasControllers;
	std::shared_ptr<CSdlInputHub> hub;
};

void ReportSdlFailure(const char *what)
{
	const std::string text = std::string("input: ") + what + ": " + SDL_GetError() + "\n";
	OutputDebugText(text.c_str());
}
} // namespace

std::shared_ptr<IInputSystem> CreateSdlInputSystem()
{
	if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
	{
		ReportSdlFailure("SDL events unavailable");
		return nullptr;
	}
	// A failure here is reported but not fatal; the flag makes the controller calls answer empty
	// or null.
	const bool hasControllers = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
	if (!hasControllers)
		ReportSdlFailure("SDL game controllers unavailable");
	return std::make_shared<CSdlInputSystem>(hasControllers);
}
} // namespace NPlatform
