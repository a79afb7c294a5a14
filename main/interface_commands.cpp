/*
 * Holds the queue of pending interface commands and builds one frame of the shell around it.
 * StepFrame drains the queue, advances the game timer, polls the input source, then hands out
 * messages one at a time, draining again after each, so a screen change caused by one message is
 * complete before the next arrives. A command that ends the game makes RunInterfaceCommands return
 * false, and StepFrame passes that straight on. The input source and the shell's message handler
 * are pointers installed from outside and may be null.
 */
#include "main/interface_commands.h"

#include "fileio/file_requests.h"
#include "main/game_timer.h"
#include "main/screen_stack.h"
#include "misc/class_registry.h"
#include "platform/clock.h"

REGISTER_CLASS(CLASS_ID_IC_EXIT_GAME, CICExitGame)
REGISTER_CLASS(CLASS_ID_IC_CLOSE_INTERFACE, CICCloseInterface)

namespace
{
TInterfaceCommandQueue &Queue()
{
	// Never destroyed, like the screen stack.
	static TInterfaceCommandQueue *queue = new TInterfaceCommandQueue;
	return *queue;
}

bool inputSwitch = true;
IFrameInput *frameInput = nullptr;
TShellMessageHandler shellMessageHandler = nullptr;

void UpdateInput(bool active)
{
	if (frameInput)
		frameInput->Update(active);
}

bool GetInputMessage(SGameMessage *message)
{
	if (frameInput)
		return frameInput->GetMessage(message);
	*message = SGameMessage();
	message->kind = GMK_IDLE;
	return false;
}

void StepGameTimer()
{
	if (IGameTimer *timer = GetGameTimer())
		timer->Step(NPlatform::GetTickCountMs());
}
} // namespace

TInterfaceCommandQueue &GetInterfaceCommandQueue()
{
	return Queue();
}

void PushInterfaceCommand(IInterfaceCommand *command)
{
	Queue().push_back(command);
}

bool RunInterfaceCommands()
{
	TInterfaceCommandQueue &queue = Queue();
	while (!queue.empty())
	{
		// Keep the command alive while it runs: its node goes first.
		CObj<IInterfaceCommand> command = queue.front();
		queue.pop_front();
		// Commands queued behind the one that stops the run stay in the queue, not executed.
		if (!IsValid(command))
		{
			PopAllScreens();
			return false;
		}
		command->Exec();
	}
	return true;
}

void CICExitGame::Exec()
{
	// The screens go at once, but the null goes to the back: commands already waiting still
	// execute, with no screens left.
	PopAllScreens();
	PushInterfaceCommand(nullptr);
}

void CICCloseInterface::Exec()
{
	PopScreen();
}

IInterfaceCommand *NewCICCloseInterface()
{
	return new CICCloseInterface();
}

bool IsInputSwitchOn()
{
	return inputSwitch;
}

void SetInputSwitch(bool on)
{
	inputSwitch = on;
}

IFrameInput *SetFrameInput(IFrameInput *input)
{
	IFrameInput *previous = frameInput;
	frameInput = input;
	return previous;
}

TShellMessageHandler SetShellMessageHandler(TShellMessageHandler handler)
{
	TShellMessageHandler previous = shellMessageHandler;
	shellMessageHandler = handler;
	return previous;
}

bool StepFrame(bool active)
{
	if (!RunInterfaceCommands() || IsScreenStackEmpty())
		return false;
	StepGameTimer();
	UpdateInput(active);
	// With no screen to feed, the frame ends early; the next call runs the queue once more and
	// then returns false if the stack is still empty.
	if (IsScreenStackEmpty())
		return true;
	if (!RunInterfaceCommands())
		return false;

	SGameMessage message;
	while (GetInputMessage(&message))
	{
		if (inputSwitch)
		{
			DispatchToScreens(message);
			if (shellMessageHandler)
				shellMessageHandler(message);
		}
		if (!RunInterfaceCommands())
			return false;
	}
	// The fetch that found nothing left the idle message: the screens get one
	// per frame, even with the input switch off; the shell's commands do not.
	if (message.kind == GMK_IDLE || inputSwitch)
		DispatchToScreens(message);
	if (!RunInterfaceCommands())
		return false;

	if (active)
		NGScene::StepPrecaches();
	if (IInterfaceBase *top = GetTopScreen())
	{
		top->Step(active);
		if (!RunInterfaceCommands())
			return false;
	}
	return true;
}
