#pragma once
// Named input commands. Game code subscribes to a command by name; the
// player's key bindings attach key combinations to it. For every device
// event this module decides which commands the event triggers (a larger
// combination held at the same time suppresses a smaller one: Ctrl+S does
// not also trigger S), and for slider commands how far they move: buttons,
// hat switches and absolute axes move a slider at a rate while held,
// relative axes by their deltas. Once per frame the gathered amounts become
// each command's value.
//
// The binding side (bind lines, sections, console commands) is in
// key_bindings.h. Main thread only.
#include <cstdint>

#include "main/game_message.h"
#include "main/input_devices.h"
#include "misc/nstl/hash_map.h"
#include "misc/nstl/list.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"

namespace NInput
{
// A slider's movement while its control is held: amounts are integrated at a
// rate per millisecond, in hundred-thousandths of a command unit. Changing or
// stopping the rate integrates only rates outside -9..9 (the dead zone).
struct SRateAccumulator
{
	bool running = false;
	int64_t total = 0;
	int64_t rate = 0;
	// Tick of the last integration.
	uint32_t since = 0;

	// Restarts at the rate unless already running at it.
	void Start(int64_t newRate, uint32_t time);
	// Integrates up to time, then changes the rate by change.
	void AddRate(int64_t change, uint32_t time);
	// Integrates up to time and stops.
	void Stop(uint32_t time);
	// Stops without integrating the time since the last integration.
	void Halt();
	// The amount up to time; starts a new total from time.
	int64_t Read(uint32_t time);
};

// What a relative axis moved since the last update.
struct SAxisTotal
{
	int64_t total = 0;
	uint32_t time = 0;
};

enum EBindMode : int32_t
{
	BIND_PRESS = 0,
	BIND_SLIDER = 2,
};

// Bind-line prefixes: none, "!" on release, "+" slider plus, "-" slider minus.
enum EBindPrefix : int32_t
{
	BIND_PREFIX_NONE = 0,
	BIND_PREFIX_RELEASE = 1,
	BIND_PREFIX_SLIDER_PLUS = 2,
	BIND_PREFIX_SLIDER_MINUS = 3,
};

constexpr int32_t BIND_BASE = 100;

struct SBind
{
	// +100; -100 for on-release and slider-minus bindings.
	int32_t base = BIND_BASE;
	// Latch of the binding's state; starts true for on-release bindings.
	bool active = false;
	// Its section is not the current one.
	bool disabled = false;
	// Section current when it was added; "" means all sections.
	nstl::string section;
	// Control ids of the combination, as written; -1 for an unknown name.
	nstl::vector<int32_t> keys;
	// Controls whose events concern the binding: the keys, then the extra
	// keys of larger combinations.
	nstl::vector<int32_t> triggers;
	EBindMode mode = BIND_PRESS;
	SRateAccumulator buttonRate;   // slider moved by buttons
	SRateAccumulator hatRate;      // slider moved by a hat switch
	SAxisTotal relativeAxis;       // slider moved by relative axes
	SRateAccumulator absoluteRate; // slider moved by absolute axes
	// For each larger combination of another command holding all of this
	// binding's keys: its extra button keys.
	nstl::list<nstl::vector<int32_t>> supersets;

	bool IsOnRelease() const { return mode == BIND_PRESS && base < 0; }
};

class CCommand
{
public:
	// At the last update, some enabled binding was active.
	bool active = false;
	// Amount gathered between the last two updates, in command units.
	float value = 0;
	// value per 1/1024 s of the time between the last two updates.
	float speed = 0;
	uint32_t lastUpdate = 0;
	float scale = 1.0f;
	// In the order they were added.
	nstl::list<SBind> bindings;
};

// How a binding uses a control. Shared by every binding of that control.
enum EControlUse : int32_t
{
	CONTROL_UNTOUCHED = 0,
	CONTROL_BOUND = 1,
	CONTROL_COEFFICIENT_ONLY = 2,
};

struct SControlBindState
{
	int32_t use = CONTROL_UNTOUCHED;
	// Held, as last reported by an event of the control.
	bool pressed = false;
	// Multiplier of this control's contribution ("bindconfigure").
	float coefficient = 1.0f;
	// Raw amount that makes one unit: 1 for buttons, 1000 for hat parts,
	// the granularity of mouse axes.
	float divisor = 1.0f;
	// The name the control was bound by.
	nstl::string keyName;
	int32_t kind = GMK_KEY_WINDOW_EVENT;
};

using TCommandTable = nstl::hash_map<nstl::string, CCommand>;
using TControlStateTable = nstl::hash_map<int32_t, SControlBindState>;

// Both tables are created on first use and live for the whole run.
TCommandTable &GetCommands();
TControlStateTable &GetControlStates();
// Finds or creates the command. The reference stays valid for the whole run.
CCommand &GetCommand(const nstl::string &name);
// Null when no command has that name.
CCommand *FindCommand(const nstl::string &name);
// The control's state, created with the defaults on first use.
SControlBindState &GetControlState(int32_t controlId);

// 1.0 when the name is no control or has no state.
float GetControlCoefficient(const nstl::string &keyName);
// For a known control: marks the coefficient as set (unless bound) and stores it.
void SetControlCoefficient(const nstl::string &keyName, float value);
// 1.0 when no command has that name.
float GetCommandScale(const nstl::string &bindId);
// Changes an existing command only.
void SetCommandScale(const nstl::string &bindId, float value);

// Every key held and no larger combination held with it; inverted for
// on-release bindings.
bool IsBindSatisfied(const SBind &bind);
// Builds the message of one device event, with the commands it triggers as
// targets, and appends it to the message queue.
void TranslateEvent(const SInputEvent &event);
// Asked when a subscription to the command matches the message: whether a
// binding of the command answers it; feeds the sliders' accumulators.
bool EvaluateBinds(const SGameMessage &message, CCommand &command);
// Once per frame: turns what the bindings gathered into each command's value.
void UpdateCommands(uint32_t now);
} // namespace NInput
