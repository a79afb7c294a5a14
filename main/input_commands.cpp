#include "main/input_commands.h"

#include <cmath>
#include <limits>

#include "main/game_messages.h"

namespace NInput
{
namespace
{
// Rates of -9 to 9 per millisecond are noise of a resting axis.
constexpr int64_t DEAD_ZONE_RATE = 9;
// Command values are kept in hundred-thousandths.
constexpr float AMOUNT_TO_UNITS = 0.00001f;
// Speeds are measured per 1/1024 s.
constexpr float MS_TO_SPEED_UNITS = 0.0009765625f;

bool IsOutsideDeadZone(int64_t rate)
{
	return rate > DEAD_ZONE_RATE || rate < -DEAD_ZONE_RATE;
}

// Unsigned 32-bit millisecond difference: the tick count wraps.
int64_t Elapsed(uint32_t now, uint32_t since)
{
	return static_cast<int64_t>(static_cast<uint32_t>(now - since));
}

// Sums and integrals of rates saturate: a rate grown by many axis messages
// times a long wait must not wrap around into the opposite direction.
int64_t AddSaturated(int64_t a, int64_t b)
{
	int64_t sum = 0;
	if (__builtin_add_overflow(a, b, &sum))
		return b < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
	return sum;
}

// The amount a rate per millisecond makes from since to now.
int64_t Integrate(int64_t rate, uint32_t now, uint32_t since)
{
	int64_t amount = 0;
	if (__builtin_mul_overflow(rate, Elapsed(now, since), &amount))
		return rate < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
	return amount;
}

// Truncation toward zero. Values beyond int32 (a huge coefficient or delta)
// saturate instead of making the conversion undefined; NaN gives 0.
int64_t Truncate(float value)
{
	if (std::isnan(value))
		return 0;
	if (value >= 2147483647.0f)
		return std::numeric_limits<int32_t>::max();
	if (value <= -2147483648.0f)
		return std::numeric_limits<int32_t>::min();
	return static_cast<int32_t>(value);
}

bool Contains(const nstl::vector<int32_t> &ids, int32_t id)
{
	for (int32_t each : ids)
		if (each == id)
			return true;
	return false;
}

bool IsAxis(int32_t kind)
{
	return kind == GMK_RELATIVE_AXIS || kind == GMK_ABSOLUTE_AXIS;
}

bool ConcernsControl(const SBind &bind, int32_t controlId)
{
	return !bind.disabled && !bind.keys.empty() && Contains(bind.triggers, controlId);
}

// Sets the control's pressed flag from the event, tests the binding and, for
// axes, drops the flag again: an axis counts as held only during its own event.
bool TestWithEvent(const SBind &bind, SControlBindState &state, int32_t kind, bool pressed)
{
	state.pressed = pressed;
	const bool satisfied = IsBindSatisfied(bind);
	if (IsAxis(kind))
		state.pressed = false;
	return satisfied;
}

// Feeds a satisfied slider binding with one message.
void MoveSlider(SBind &bind, const SControlBindState &state, const SGameMessage &message)
{
	const float base = static_cast<float>(bind.base);
	const float coef = state.coefficient;
	const float div = state.divisor;
	const float delta = static_cast<float>(message.delta);
	switch (message.kind)
	{
	case GMK_BUTTON:
		bind.buttonRate.Start(Truncate(base * coef), message.time);
		break;
	case GMK_RELATIVE_AXIS:
		bind.relativeAxis.total = AddSaturated(bind.relativeAxis.total, Truncate(base / div * delta * coef));
		bind.relativeAxis.time = message.time;
		break;
	case GMK_ABSOLUTE_AXIS:
		bind.absoluteRate.AddRate(Truncate(base / div * delta * coef), message.time);
		break;
	case GMK_HAT_SWITCH:
		if (message.delta == -1)
			bind.hatRate.Halt();
		else
			bind.hatRate.Start(Truncate(base / div * coef * delta), message.time);
		break;
	default:
		break;
	}
}
} // namespace

void SRateAccumulator::Start(int64_t newRate, uint32_t time)
{
	if (running && rate == newRate)
		return;
	total = 0;
	rate = newRate;
	since = time;
	running = true;
}

void SRateAccumulator::AddRate(int64_t change, uint32_t time)
{
	if (!running)
	{
		total = 0;
		rate = change;
		since = time;
		running = true;
		return;
	}
	if (IsOutsideDeadZone(rate))
		total = AddSaturated(total, Integrate(rate, time, since));
	since = time;
	rate = AddSaturated(rate, change);
}

void SRateAccumulator::Stop(uint32_t time)
{
	if (running && IsOutsideDeadZone(rate))
		total = AddSaturated(total, Integrate(rate, time, since));
	rate = 0;
	running = false;
}

void SRateAccumulator::Halt()
{
	rate = 0;
	running = false;
}

int64_t SRateAccumulator::Read(uint32_t time)
{
	int64_t amount = total;
	if (running)
		amount = AddSaturated(amount, Integrate(rate, time, since));
	total = 0;
	since = time;
	return amount;
}

TCommandTable &GetCommands()
{
	// Never destroyed: messages and subscriptions point into it until exit.
	static TCommandTable *commands = new TCommandTable;
	return *commands;
}

TControlStateTable &GetControlStates()
{
	static TControlStateTable *states = new TControlStateTable;
	return *states;
}

CCommand &GetCommand(const nstl::string &name)
{
	return GetCommands()[name];
}

CCommand *FindCommand(const nstl::string &name)
{
	TCommandTable &commands = GetCommands();
	auto it = commands.find(name);
	return it == commands.end() ? nullptr : &it->second;
}

SControlBindState &GetControlState(int32_t controlId)
{
	return GetControlStates()[controlId];
}

float GetControlCoefficient(const nstl::string &keyName)
{
	const int32_t id = GetControlId(keyName);
	if (id == NO_CONTROL)
		return 1.0f;
	TControlStateTable &states = GetControlStates();
	auto it = states.find(id);
	return it == states.end() ? 1.0f : it->second.coefficient;
}

void SetControlCoefficient(const nstl::string &keyName, float value)
{
	const int32_t id = GetControlId(keyName);
	if (id == NO_CONTROL)
		return;
	SControlBindState &state = GetControlState(id);
	if (state.use == CONTROL_UNTOUCHED)
		state.use = CONTROL_COEFFICIENT_ONLY;
	state.coefficient = value;
}

float GetCommandScale(const nstl::string &bindId)
{
	const CCommand *command = FindCommand(bindId);
	return command ? command->scale : 1.0f;
}

void SetCommandScale(const nstl::string &bindId, float value)
{
	if (CCommand *command = FindCommand(bindId))
		command->scale = value;
}

bool IsBindSatisfied(const SBind &bind)
{
	bool held = true;
	for (int32_t key : bind.keys)
		held = held && GetControlState(key).pressed;
	bool satisfied = held;
	for (const nstl::vector<int32_t> &extraKeys : bind.supersets)
	{
		bool allPressed = true;
		for (int32_t key : extraKeys)
			allPressed = allPressed && GetControlState(key).pressed;
		if (allPressed)
			satisfied = false;
	}
	return bind.IsOnRelease() ? !satisfied : satisfied;
}

void TranslateEvent(const SInputEvent &event)
{
	SGameMessage message;
	message.controlId = event.controlId;
	message.subAxis = event.subAxis;
	message.kind = static_cast<EInputKind>(event.kind);
	message.delta = event.delta;
	message.pressed = event.pressed;
	message.time = event.time;
	// Node storage keeps this reference valid while IsBindSatisfied adds states.
	SControlBindState &state = GetControlState(event.controlId);
	state.pressed = event.pressed;
	for (auto &entry : GetCommands())
	{
		CCommand &command = entry.second;
		for (SBind &bind : command.bindings)
		{
			if (!ConcernsControl(bind, event.controlId))
				continue;
			if (!TestWithEvent(bind, state, event.kind, event.pressed))
			{
				bind.active = false;
				bind.buttonRate.Halt();
				bind.hatRate.Halt();
				bind.absoluteRate.Stop(event.time);
			}
			else if (!bind.active || bind.mode == BIND_SLIDER)
			{
				bind.active = true;
				message.targets.push_back(&command);
			}
		}
	}
	QueueMessage(message);
}

bool EvaluateBinds(const SGameMessage &message, CCommand &command)
{
	SControlBindState &state = GetControlState(message.controlId);
	state.pressed = message.pressed;
	for (SBind &bind : command.bindings)
	{
		if (!ConcernsControl(bind, message.controlId))
			continue;
		if (!TestWithEvent(bind, state, message.kind, message.pressed))
			continue;
		if (bind.mode == BIND_SLIDER)
		{
			MoveSlider(bind, state, message);
			return true;
		}
		if (message.kind == GMK_BUTTON)
			// A plain binding answers the press, an on-release binding the release.
			return (message.pressed ? 1 : -1) * bind.base >= 0;
		return true;
	}
	return false;
}

void UpdateCommands(uint32_t now)
{
	for (auto &entry : GetCommands())
	{
		CCommand &command = entry.second;
		int64_t sum = 0;
		bool active = false;
		for (SBind &bind : command.bindings)
		{
			if (bind.disabled)
				continue;
			sum = AddSaturated(sum, bind.buttonRate.Read(now));
			sum = AddSaturated(sum, bind.hatRate.Read(now));
			sum = AddSaturated(sum, bind.relativeAxis.total);
			SRateAccumulator &axis = bind.absoluteRate;
			sum = AddSaturated(sum, axis.total);
			if (IsOutsideDeadZone(axis.rate))
				sum = AddSaturated(sum, Integrate(axis.rate, now, axis.since));
			bind.relativeAxis.total = 0;
			axis.total = 0;
			axis.since = now;
			active = active || bind.active;
		}
		command.active = active;
		command.value = static_cast<float>(sum) * command.scale * AMOUNT_TO_UNITS;
		const int64_t elapsed = Elapsed(now, command.lastUpdate);
		// Two updates in the same millisecond measured no time: no speed
		// rather than an infinite or undefined one.
		command.speed = elapsed == 0 ? 0.0f : command.value / (static_cast<float>(elapsed) * MS_TO_SPEED_UNITS);
		command.lastUpdate = now;
	}
}
} // namespace NInput
