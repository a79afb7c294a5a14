#pragma once
// Game messages and their observers. Every user input reaches the game as an
// SGameMessage taken from one queue: device events translated against the
// key bindings, window events posted by name ("win_key", "win_char",
// "win_mouse_move"...) and messages any code posts by name. The frame step
// takes them with GetMessage and offers each to the screens; screens and
// windows keep CGMORegContainer objects in which observers subscribe to input
// commands by name, the newest subscription asked first. The last fetch of a
// frame yields an idle message, on which subscriptions collect the
// continuous (slider) value of their command.
//
// The window-event queue filled by the window procedure is here too, under
// its own lock; everything else is main thread only.
#include <cstdint>

#include "main/game_message.h"
#include "main/input_commands.h"
#include "main/interface_commands.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"

// Window events as the window procedure queues them.
enum EWindowEventKind : int32_t
{
	WEK_MOUSE_WHEEL = 0,
	WEK_MOUSE_MOVE = 1,
	WEK_RIGHT_BUTTON_DOWN = 2,
	WEK_LEFT_BUTTON_DOWN = 3,
	WEK_RIGHT_BUTTON_UP = 4,
	WEK_LEFT_BUTTON_UP = 5,
	WEK_RIGHT_BUTTON_DBLCLK = 6,
	WEK_LEFT_BUTTON_DBLCLK = 7,
	WEK_KEY_DOWN = 8,
	WEK_KEY_UP = 9,
	WEK_CHAR = 10,
	// Only ever produced by reading an empty queue.
	WEK_NONE = 11,
};

struct SWindowEvent
{
	// Time-stamp counter when queued.
	uint64_t stamp = 0;
	int32_t kind = WEK_NONE;
	// Mouse: A = x, B = y (16 bits each, zero-extended), C = button state.
	// Keys: A = virtual key or character code, B = repeat count, C = the
	// high word of the key message's flags.
	uint32_t a = 0;
	uint32_t b = 0;
	uint32_t c = 0;
};

// Any thread.
void PushWindowEvent(int32_t kind, uint32_t a, uint32_t b, uint32_t c);
// False on an empty queue, leaving kind WEK_NONE and the current stamp.
bool PopWindowEvent(SWindowEvent *out);

class IGMObserver : public CObjectBase
{
public:
	// True when the observer handled the message; target is the container's owner.
	virtual bool Execute(const SGameMessage &message, CObjectBase *target) = 0;
};

template <class TMessage> class CGMFunObserver : public IGMObserver
{
	OBJECT_NOCOPY_METHODS(CGMFunObserver);

public:
	using TFunction = void (*)(const TMessage &);

	CGMFunObserver() = default;
	explicit CGMFunObserver(TFunction fn) : function(fn) {}
	bool Execute(const SGameMessage &message, CObjectBase *) override
	{
		if (function)
			function(message);
		return true;
	}

private:
	TFunction function = nullptr;
};

// The member observers reach their object through the target the container
// passes; an object of another class answers like a null target.
template <class T, class TMessage> class CGMMemFunObserver : public IGMObserver
{
	OBJECT_NOCOPY_METHODS(CGMMemFunObserver);

public:
	using TMember = void (T::*)(const TMessage &);

	CGMMemFunObserver() = default;
	explicit CGMMemFunObserver(TMember fn) : member(fn) {}
	bool Execute(const SGameMessage &message, CObjectBase *target) override
	{
		T *object = dynamic_cast<T *>(target);
		if (object == nullptr || member == nullptr)
			return false;
		(object->*member)(message);
		return true;
	}

private:
	TMember member = nullptr;
};

template <class T, class TMessage> class CGMMemFunBoolObserver : public IGMObserver
{
	OBJECT_NOCOPY_METHODS(CGMMemFunBoolObserver);

public:
	using TMember = bool (T::*)(const TMessage &);

	CGMMemFunBoolObserver() = default;
	explicit CGMMemFunBoolObserver(TMember fn) : member(fn) {}
	bool Execute(const SGameMessage &message, CObjectBase *target) override
	{
		T *object = dynamic_cast<T *>(target);
		if (object == nullptr || member == nullptr)
			return false;
		return (object->*member)(message);
	}

private:
	TMember member = nullptr;
};

template <class T, class TMessage, class TParam> class CGMMemFunObserver1 : public IGMObserver
{
	OBJECT_NOCOPY_METHODS(CGMMemFunObserver1);

public:
	using TMember = void (T::*)(const TMessage &, TParam);

	CGMMemFunObserver1() = default;
	CGMMemFunObserver1(TMember fn, TParam value) : member(fn), param(value) {}
	bool Execute(const SGameMessage &message, CObjectBase *target) override
	{
		T *object = dynamic_cast<T *>(target);
		if (object == nullptr || member == nullptr)
			return false;
		(object->*member)(message, param);
		return true;
	}

private:
	TMember member = nullptr;
	TParam param = TParam();
};

namespace NInput
{
// One subscription's key: the command it listens to and the command's
// continuous value summed over idle messages.
class CGMOBinding
{
public:
	// Finds or creates the command of that name.
	explicit CGMOBinding(const nstl::string &commandName);

	// Idle messages feed the accumulator and never match. Otherwise the
	// command must be among the message's targets; a message posted by name
	// then matches, a device message when a binding of the command answers it.
	bool Matches(const SGameMessage &message);
	// The accumulated value; starts a new sum.
	float TakeValue();
	CCommand *GetCommand() const { return command; }

private:
	float accumulator = 0;
	CCommand *command;
};

class CGMORegContainer
{
public:
	struct SEntry
	{
		CGMOBinding binding;
		CObj<IGMObserver> observer;
	};

	// Subscribes in front of every earlier subscription.
	void AddObserver(const nstl::string &commandName, const CObj<IGMObserver> &observer);
	void AddFunObserver(const nstl::string &commandName, void (*function)(const SGameMessage &));
	template <class T> void AddMemFunObserver(const nstl::string &commandName, void (T::*member)(const SGameMessage &))
	{
		AddObserver(commandName, new CGMMemFunObserver<T, SGameMessage>(member));
	}
	template <class T> void AddMemFunObserver(const nstl::string &commandName, bool (T::*member)(const SGameMessage &))
	{
		AddObserver(commandName, new CGMMemFunBoolObserver<T, SGameMessage>(member));
	}
	template <class T> void AddMemFunObserver(
		const nstl::string &commandName, void (T::*member)(const SGameMessage &, int), int param)
	{
		AddObserver(commandName, new CGMMemFunObserver1<T, SGameMessage, int>(member, param));
	}
	// Asks every matching subscription, newest first, until one handles the
	// message. The owner passes itself as the target.
	bool ProcessEvent(const SGameMessage &message, CObjectBase *target);

	const nstl::vector<SEntry> &GetEntries() const { return entries; }

private:
	nstl::vector<SEntry> entries;
};

// 0x40000000 | (y & 0x7fff) << 15 | (x & 0x7fff).
int32_t PackMousePosition(int32_t x, int32_t y);
inline int32_t GetPackedMouseX(int32_t value) { return value & 0x7fff; }
inline int32_t GetPackedMouseY(int32_t value) { return (value >> 15) & 0x7fff; }

// A message posted by name: control id -1, the tick count as time, and as
// target the command of that name when one exists (posting never creates one).
SGameMessage MakeMessage(const nstl::string &name, int32_t value, int32_t parameter, EInputKind kind);
// Queues a key or character window event (kind 6).
void PostEvent(const nstl::string &name, int32_t value, int32_t parameter);
// Queues a mouse window event (kind 5).
void PostMouseEvent(const nstl::string &name, int32_t value, int32_t parameter);
// Appends a ready message to the queue.
void QueueMessage(const SGameMessage &message);
// Drops every queued message and pending typed character.
void ClearMessages();

// Drains the window-event queue into messages; once per main-loop pass.
void ProcessWindowEvents();
// Posts the characters typed so far as "win_char" messages.
void FlushTypedText();

// The next message: queued ones first, then translated device events. With
// neither left, updates the commands and answers false with the idle message.
bool GetMessage(SGameMessage *out);
// A keyboard key or its double-click twin.
bool IsKeyboardButton(const SGameMessage &message);

// Whether a message triggers the named command, as a subscription to it
// would decide; the shell's own commands test messages with it.
bool MessageTriggersCommand(const SGameMessage &message, const char *commandName);

// The frame step's input source: the devices and this message queue.
class CFrameInput : public IFrameInput
{
public:
	void Update(bool active) override;
	bool GetMessage(SGameMessage *message) override;
};
// Installs the frame input, the shell's command test and the key-binding
// console commands and profile hooks; the program calls it at start-up.
void ConnectInputToShell();
} // namespace NInput
