/*
 * Turns raw input into one ordered stream of game messages and matches each message against
 * command subscriptions. Window events wait in a locked queue until ProcessWindowEvents drains
 * them into the message queue. GetMessage serves that queue first and translates a device event
 * only when it is empty. When both run dry it updates the commands and returns an idle message,
 * from which subscriptions collect slider values.
 */
#include "main/game_messages.h"

#include <mutex>

#include "main/key_bindings.h"
#include "main/saved_games.h"
#include "misc/nstl/list.h"
#include "misc/string_utils.h"
#include "platform/clock.h"

namespace
{
// Lies above the two 15-bit coordinates, which fill bits 0 to 29, so a packed position is positive
// and never zero.
constexpr int32_t PACKED_POSITION_BIT = 0x40000000;
constexpr int32_t KEYBOARD_DEVICE_TYPE = 19;

struct SWindowEventQueue
{
	// Guards events, which other threads may push to while the main thread pops.
	std::mutex lock;
	nstl::list<SWindowEvent> events;
};

SWindowEventQueue &WindowEvents()
{
	// Never destroyed: the window procedure may still push during exit.
	static SWindowEventQueue *queue = new SWindowEventQueue;
	return *queue;
}

struct SMessageQueue
{
	nstl::list<SGameMessage> messages;
	// Typed characters in the system code page, waiting to be posted.
	nstl::string pendingText;
};

SMessageQueue &Messages()
{
	static SMessageQueue *queue = new SMessageQueue;
	return *queue;
}

// Names of the mouse window events by kind; null where no message is posted.
const char *GetMouseEventName(int32_t kind)
{
	switch (kind)
	{
	case WEK_MOUSE_MOVE:
		return "win_mouse_move";
	case WEK_RIGHT_BUTTON_DOWN:
		return "win_right_button_down";
	case WEK_LEFT_BUTTON_DOWN:
		return "win_left_button_down";
	case WEK_RIGHT_BUTTON_UP:
		return "win_right_button_up";
	case WEK_LEFT_BUTTON_UP:
		return "win_left_button_up";
	case WEK_RIGHT_BUTTON_DBLCLK:
		return "win_right_button_dblclk";
	case WEK_LEFT_BUTTON_DBLCLK:
		return "win_left_button_dblclk";
	// Wheel and key-up events end here, so ProcessWindowEvents drops them.
	default:
		return nullptr;
	}
}

NInput::CFrameInput frameInput;
} // namespace

void PushWindowEvent(int32_t kind, uint32_t a, uint32_t b, uint32_t c)
{
	SWindowEvent event;
	event.stamp = NPlatform::ReadTimeStampCounter();
	event.kind = kind;
	event.a = a;
	event.b = b;
	event.c = c;
	SWindowEventQueue &queue = WindowEvents();
	std::lock_guard<std::mutex> guard(queue.lock);
	queue.events.push_back(event);
}

bool PopWindowEvent(SWindowEvent *out)
{
	SWindowEventQueue &queue = WindowEvents();
	std::lock_guard<std::mutex> guard(queue.lock);
	if (queue.events.empty())
	{
		out->kind = WEK_NONE;
		out->stamp = NPlatform::ReadTimeStampCounter();
		return false;
	}
	*out = queue.events.front();
	queue.events.pop_front();
	return true;
}

namespace NInput
{
CGMOBinding::CGMOBinding(const nstl::string &commandName) : command(&NInput::GetCommand(commandName)) {}

bool CGMOBinding::Matches(const SGameMessage &message)
{
	if (message.kind == GMK_IDLE)
	{
		// UpdateCommands has just set this value. Returning false for idle messages keeps
		// ProcessEvent from stopping early, so each subscription in the container gets its share.
		accumulator += command->value;
		return false;
	}
	bool targeted = false;
	for (CCommand *target : message.targets)
		targeted = targeted || target == command;
	if (!targeted)
		return false;
	// A named message has no control whose bindings could be tested, so being a target is enough.
	const bool postedByName =
		(message.kind == GMK_MOUSE_WINDOW_EVENT || message.kind == GMK_KEY_WINDOW_EVENT) && message.controlId == -1;
	if (postedByName)
		return true;
	// More than a test: EvaluateBinds also sets the control's pressed flag and feeds slider
	// bindings.
	return EvaluateBinds(message, *command);
}

float CGMOBinding::TakeValue()
{
	const float value = accumulator;
	accumulator = 0;
	return value;
}

void CGMORegContainer::AddObserver(const nstl::string &commandName, const CObj<IGMObserver> &observer)
{
	entries.insert(entries.begin(), SEntry{CGMOBinding(commandName), observer});
}

void CGMORegContainer::AddFunObserver(const nstl::string &commandName, void (*function)(const SGameMessage &))
{
	AddObserver(commandName, new CGMFunObserver<SGameMessage>(function));
}

bool CGMORegContainer::ProcessEvent(const SGameMessage &message, CObjectBase *target)
{
	// The index and the freshly read size stay usable when an observer that declines the message
	// has changed the container.
	for (size_t i = 0; i < entries.size(); ++i)
	{
		if (!entries[i].binding.Matches(message))
			continue;
		// Held for the call: the observer may change the container.
		CObj<IGMObserver> observer = entries[i].observer;
		if (observer && observer->Execute(message, target))
			return true;
	}
	return false;
}

int32_t PackMousePosition(int32_t x, int32_t y)
{
	// Position (100, 200) gives 0x40000000 + 200 * 32768 + 100 = 1080295524. Higher bits are cut
	// off, so x = -5 reads back as 32763.
	return PACKED_POSITION_BIT | (y & 0x7fff) << 15 | (x & 0x7fff);
}

SGameMessage MakeMessage(const nstl::string &name, int32_t value, int32_t parameter, EInputKind kind)
{
	SGameMessage message;
	message.controlId = -1;
	message.subAxis = 0;
	message.kind = kind;
	message.delta = 0;
	message.pressed = false;
	message.time = NPlatform::GetTickCountMs();
	// The target is resolved now: without such a command the message is still queued, but no
	// CGMOBinding will match it.
	if (CCommand *command = FindCommand(name))
		message.targets.push_back(command);
	message.value = value;
	message.parameter = parameter;
	return message;
}

void PostEvent(const nstl::string &name, int32_t value, int32_t parameter)
{
	QueueMessage(MakeMessage(name, value, parameter, GMK_KEY_WINDOW_EVENT));
}

void PostMouseEvent(const nstl::string &name, int32_t value, int32_t parameter)
{
	QueueMessage(MakeMessage(name, value, parameter, GMK_MOUSE_WINDOW_EVENT));
}

void QueueMessage(const SGameMessage &message)
{
	Messages().messages.push_back(message);
}

void ClearMessages()
{
	Messages().messages.clear();
	Messages().pendingText.clear();
}

void FlushTypedText()
{
	nstl::string &pending = Messages().pendingText;
	if (pending.empty())
		return;
	nstl::wstring text;
	// The bytes are converted together because a character may take more than one byte in a code
	// page.
	NStr::ToWide(text, pending);
	pending.clear();
	for (char16_t c : text)
		PostEvent("win_char", static_cast<int32_t>(c), 0);
}

void ProcessWindowEvents()
{
	SWindowEvent event;
	// The lock is taken anew for each pop, so the window procedure is not held up while messages
	// are built.
	while (PopWindowEvent(&event))
	{
		if (event.kind == WEK_CHAR)
		{
			// The repeat count becomes copies: 'a' with a count of 3 appends "aaa".
			Messages().pendingText.append(event.b, static_cast<char>(event.a & 0xff));
		}
		else if (event.kind == WEK_KEY_DOWN)
		{
			// Characters typed before the key come out before it.
			FlushTypedText();
			for (uint32_t i = 0; i < event.b; ++i)
				PostEvent("win_key", static_cast<int32_t>(event.a), 0);
		}
		else if (const char *name = GetMouseEventName(event.kind))
		{
			const int32_t position = PackMousePosition(static_cast<int32_t>(event.a), static_cast<int32_t>(event.b));
			PostMouseEvent(name, position, static_cast<int32_t>(event.c));
		}
	}
	// Characters with no key press after them would otherwise wait for a later call.
	FlushTypedText();
}

bool GetMessage(SGameMessage *out)
{
	nstl::list<SGameMessage> &queue = Messages().messages;
	for (;;)
	{
		// A device event translated below comes out here on the next pass.
		if (!queue.empty())
		{
			*out = queue.front();
			queue.pop_front();
			return true;
		}
		SInputEvent event;
		if (!TakeEvent(&event))
		{
			// Must precede the idle message, on which CGMOBinding::Matches reads the new command
			// values.
			UpdateCommands(event.time);
			*out = SGameMessage();
			out->controlId = 0;
			out->kind = GMK_IDLE;
			out->time = event.time;
			return false;
		}
		// Every device event makes exactly one message.
		TranslateEvent(event);
	}
}

bool IsKeyboardButton(const SGameMessage &message)
{
	if (message.kind != GMK_BUTTON || message.controlId == -1)
		return false;
	const nstl::vector<SDevice> &devices = GetDevices();
	// A negative index becomes a huge unsigned one, so the single bounds test below rejects it
	// too.
	const size_t index = static_cast<size_t>(GetControlDeviceIndex(message.controlId));
	return index < devices.size() && (devices[index].deviceType & 0xff) == KEYBOARD_DEVICE_TYPE;
}

bool MessageTriggersCommand(const SGameMessage &message, const char *commandName)
{
	// Creates the command if the name is new. The binding is temporary, so anything it accumulates
	// is lost.
	CGMOBinding binding(commandName);
	return binding.Matches(message);
}

void CFrameInput::Update(bool active)
{
	// The qualifier is needed: a plain Update would call this method again without end.
	NInput::Update(active);
}

bool CFrameInput::GetMessage(SGameMessage *message)
{
	return NInput::GetMessage(message);
}

void ConnectInputToShell()
{
	SetFrameInput(&frameInput);
	SetInputCommandMatcher(&MessageTriggersCommand);
	RegisterKeyBindings();
}
} // namespace NInput
