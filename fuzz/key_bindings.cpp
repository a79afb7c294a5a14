// Feeds the bytes as a key-bindings file ("input.cfg") read the way the
// program reads it when a profile loads: NInput::LoadKeyBindings, which
// executes the file's lines as console lines ("bind", "unbind", "unbindall",
// "bindsection", "bindconfigure", "bind_update", "showbind") and then applies
// the bindings. The file lives in memory (a memfd opened through its /proc
// path). The input devices are a fake keyboard, mouse and gamepad, so key
// names resolve to real controls. The registry holds the binding
// commands, "help" and "setvar"; everything else the linked libraries
// registered is removed first, except the
// commands that touch files, profiles or games, which run confined to a
// temporary folder (fuzz/confined_commands.h). Afterwards every command's bindings are
// listed, and the first bound controls are pressed and released through the
// event translation, every resulting message is evaluated by its target
// commands and the commands are updated, as a frame does; then the command
// and control tables, the section, the message queue and the registry get
// their starting state back.
// Inputs over its MAX_LEN (1 KB, fuzz/targets.cmake) are skipped.
// Seeds: the bind lines of main/tests (modifiers of either side, release and
// slider prefixes, sections, coefficients, unknown keys, controller names).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "fuzz/confined_commands.h"
#include "fuzz/console_fuzz_support.h"
#include "main/game_messages.h"
#include "main/input_commands.h"
#include "main/input_devices.h"
#include "main/key_bindings.h"
#include "misc/nstl/hash_map.h"
#include "platform/input/debugger_presence.h"
#include "platform/input/fake_input.h"

namespace
{
using NConsoleFuzz::TRecords;

// Thirty bind lines; longer inputs repeat the same lines and only slow the search down.
constexpr size_t MAX_INPUT_SIZE = FUZZ_MAX_LEN;

const char *const KEPT_NAMES[] = {"help", "setvar", "bind", "unbind", "unbindall", "bindsection", "bindconfigure",
	"bind_update", "showbind", CONFINED_COMMAND_NAMES};
// Controls pressed per input: enough for combinations, cheap per input.
constexpr size_t MAX_PRESSED_CONTROLS = 16;

std::shared_ptr<NPlatform::CFakeInputSystem> &InputSystem()
{
	static auto system = std::make_shared<NPlatform::CFakeInputSystem>();
	return system;
}

const NConsoleFuzz::CConfinedFolder &Folder()
{
	static const NConsoleFuzz::CConfinedFolder folder;
	return folder;
}

const TRecords &StartingRecords()
{
	static const TRecords records = []() {
		NPlatform::OverrideDebuggerAttached(0);
		NPlatform::CFakeInputSystem &system = *InputSystem();
		system.AddKeyboard();
		system.AddMouse();
		system.AddController(NPlatform::IDT_GAMEPAD, "Pad", 6, 12, 1);
		NInput::SetInputSystemFactory([]() -> std::shared_ptr<NPlatform::IInputSystem> { return InputSystem(); });
		if (!NInput::Init(nullptr, false, false, -1))
		{
			std::fprintf(stderr, "key_bindings: the fake input devices did not start\n");
			std::abort();
		}
		NInput::RegisterKeyBindings();
		NConsoleFuzz::RemoveNamesExcept(KEPT_NAMES);
		NConsoleFuzz::RegisterConfinedCommands();
		return NGlobal::GetRecordsMap()->records;
	}();
	return records;
}

// Offers every queued message to the commands it targets, as subscriptions do.
void DeliverMessages()
{
	SGameMessage message;
	while (NInput::GetMessage(&message))
		for (NInput::CCommand *command : message.targets)
			NInput::EvaluateBinds(message, *command);
}

void Send(int32_t controlId, int32_t kind, int32_t delta, bool pressed, uint32_t &time)
{
	NInput::SInputEvent event;
	event.controlId = controlId;
	event.kind = kind;
	event.delta = delta;
	event.pressed = pressed;
	event.time = time;
	time += 10;
	NInput::TranslateEvent(event);
	DeliverMessages();
}

void PressAndRelease(const nstl::vector<int32_t> &controls)
{
	uint32_t time = 1000;
	for (int32_t id : controls)
	{
		float divisor = 1.0f;
		const int32_t kind = NInput::GetControlScale(id, &divisor);
		if (kind == GMK_HAT_SWITCH)
			Send(id, kind, 1000, true, time);
		else if (kind == GMK_RELATIVE_AXIS || kind == GMK_ABSOLUTE_AXIS)
			Send(id, kind, 120, true, time);
		else
			Send(id, kind, 0x80, true, time);
	}
	NInput::UpdateCommands(time);
	for (int32_t id : controls)
	{
		float divisor = 1.0f;
		const int32_t kind = NInput::GetControlScale(id, &divisor);
		if (kind == GMK_HAT_SWITCH)
			Send(id, kind, -1, false, time);
		else if (kind == GMK_RELATIVE_AXIS || kind == GMK_ABSOLUTE_AXIS)
			Send(id, kind, -120, false, time);
		else
			Send(id, kind, -0x80, false, time);
	}
	NInput::UpdateCommands(time + 1);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > MAX_INPUT_SIZE)
		return 0;
	Folder();
	const TRecords &starting = StartingRecords();
	static NConsoleFuzz::CMemoryFile file("key_bindings");
	file.Fill(data, size);

	NInput::LoadKeyBindings(file.GetPath());

	// What the frames do with the bindings.
	for (auto &entry : NInput::GetCommands())
		(void)NInput::GetBinds(entry.first).size();
	nstl::vector<int32_t> controls;
	for (auto &entry : NInput::GetControlStates())
		if (entry.second.use == NInput::CONTROL_BOUND)
			controls.push_back(entry.first);
	// The table's order depends on its history; the presses should not.
	std::sort(controls.begin(), controls.end());
	if (controls.size() > MAX_PRESSED_CONTROLS)
		controls.resize(MAX_PRESSED_CONTROLS);
	PressAndRelease(controls);

	NInput::ClearMessages();
	NInput::GetCommands().clear();
	NInput::GetControlStates().clear();
	NInput::SetBindSection("", false);
	NConsoleFuzz::DrainConsole();
	NConsoleFuzz::RunQueuedCommands(Folder());
	NConsoleFuzz::RestoreRecords(starting);
	return 0;
}
