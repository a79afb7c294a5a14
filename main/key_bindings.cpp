/*
 * Turns console lines into bindings stored in the input commands and works out which of them
 * apply. A bind line passes through BindCommand, which splits either-side modifiers and reads the
 * prefix, to Bind, which resolves key names to control ids, prepares the state shared by all
 * bindings of a control and appends the binding. The current section is shared too: new lines are
 * stamped with it, unbinding filters by it and UpdateBinds enables by it. Adding bindings or
 * switching section with a console line takes full effect only after UpdateBinds, so
 * LoadKeyBindings calls it once the file has run.
 */
#include "main/key_bindings.h"

#include "console/console_registry.h"
#include "console/console_registry.h"
#include "console/console_stream.h"
#include "console/console_stream.h"
#include "console/console_value.h"
#include "console/console_value.h"
#include "main/config_files.h"
#include "main/profiles.h"
#include "misc/string_utils.h"

namespace NInput
{
namespace
{
// Allocated on first use and never freed, so it can be used during static initialisation and at
// exit.
nstl::string &CurrentSection()
{
	static nstl::string *section = new nstl::string;
	return *section;
}

bool Contains(const nstl::vector<int32_t> &ids, int32_t id)
{
	for (int32_t each : ids)
		if (each == id)
			return true;
	return false;
}

// Every key of small among large's keys (true for no keys at all).
bool IsSubset(const nstl::vector<int32_t> &small, const nstl::vector<int32_t> &large)
{
	for (int32_t key : small)
		if (!Contains(large, key))
			return false;
	return true;
}

// large's extra buttons become triggers of small, so that pressing them
// re-evaluates small, and a superset entry that suppresses small while held.
void RecordSuperset(const SBind &large, SBind &small)
{
	nstl::vector<int32_t> extraKeys;
	for (int32_t key : large.keys)
	{
		// Only buttons can be held down, so other extra controls, such as a mouse axis, are passed
		// over. If large adds nothing but those, small gets no superset entry and is not
		// suppressed by it.
		if (Contains(small.keys, key) || GetControlState(key).kind != GMK_BUTTON)
			continue;
		extraKeys.push_back(key);
		if (!Contains(small.triggers, key))
			small.triggers.push_back(key);
	}
	if (!extraKeys.empty())
		small.supersets.push_back(extraKeys);
}

bool IsSameBinding(const SBind &a, const SBind &b)
{
	// Triggers and supersets are left out because UpdateBinds extends them after the binding is
	// stored; comparing them would let a repeated line through. Keys are compared in order, so
	// 'LCTRL' + 'J' and 'J' + 'LCTRL' count as two bindings.
	return a.mode == b.mode && a.base == b.base && a.active == b.active && a.section == b.section && a.keys == b.keys;
}

// A release binding keeps the default mode but has a negative base and starts out active; the two
// sliders share one mode and differ in the sign of the base. GetPrefix recovers the prefix from
// the mode and that sign alone, so a change here must be matched there.
SBind MakeBinding(EBindPrefix prefix, const nstl::string &section)
{
	SBind bind;
	bind.section = section;
	switch (prefix)
	{
	case BIND_PREFIX_RELEASE:
		bind.base = -BIND_BASE;
		bind.active = true;
		break;
	case BIND_PREFIX_SLIDER_PLUS:
		bind.mode = BIND_SLIDER;
		break;
	case BIND_PREFIX_SLIDER_MINUS:
		bind.mode = BIND_SLIDER;
		bind.base = -BIND_BASE;
		break;
	default:
		break;
	}
	return bind;
}

EBindPrefix GetPrefix(const SBind &bind)
{
	if (bind.mode == BIND_SLIDER)
		return bind.base < 0 ? BIND_PREFIX_SLIDER_MINUS : BIND_PREFIX_SLIDER_PLUS;
	return bind.base < 0 ? BIND_PREFIX_RELEASE : BIND_PREFIX_NONE;
}

void RemoveSectionBindings(CCommand &command)
{
	const nstl::string &section = CurrentSection();
	if (section.empty())
	{
		command.bindings.clear();
		return;
	}
	// erase already yields the next element, so the iterator is advanced only when nothing was
	// removed.
	for (auto it = command.bindings.begin(); it != command.bindings.end();)
	{
		if (it->section == section)
			it = command.bindings.erase(it);
		else
			++it;
	}
}

bool IsTrimmed(char c)
{
	return c == '\t' || c == '\n' || c == '\r' || c == '\'';
}

// Narrow, without tabs, line ends and apostrophes at either end.
nstl::string TrimmedName(const nstl::wstring &word)
{
	// 'J' in apostrophes becomes J. A word made up of trimmed characters alone ends with first
	// equal to last and gives an empty name.
	nstl::string text;
	NStr::ToNarrow(text, word);
	size_t first = 0;
	size_t last = text.size();
	while (first < last && IsTrimmed(text[first]))
		++first;
	while (last > first && IsTrimmed(text[last - 1]))
		--last;
	return nstl::string(text.data() + first, last - first);
}

nstl::string Narrow(const nstl::wstring &word)
{
	nstl::string text;
	NStr::ToNarrow(text, word);
	return text;
}

CConsoleStream &Out()
{
	return GetConsoleOut();
}

struct SModifier
{
	const char16_t *either;
	const char16_t *left;
	const char16_t *right;
};
// The apostrophes are part of these spellings because the arguments are matched before TrimmedName
// strips them. A word written without them is not expanded.
const SModifier MODIFIERS[] = {
	{u"'CTRL'", u"'LCTRL'", u"'RCTRL'"},
	{u"'ALT'", u"'LALT'", u"'RALT'"},
	{u"'SHIFT'", u"'LSHIFT'", u"'RSHIFT'"},
};
// Each modifier of either side doubles the bindings a line makes: one of each
// kind (8 bindings) is all a combination needs, while a line repeating them
// would make millions and stall the loading of the file.
constexpr size_t MAX_EITHER_SIDE_MODIFIERS = 3;

size_t CountEitherSideModifiers(const nstl::vector<nstl::wstring> &args)
{
	size_t count = 0;
	for (size_t i = 1; i < args.size(); ++i)
		for (const SModifier &modifier : MODIFIERS)
			if (args[i] == modifier.either)
				++count;
	return count;
}

void BindCommand(const nstl::string &name, const nstl::vector<nstl::wstring> &args, void *context)
{
	if (args.size() < 2)
	{
		Out() << "usage: " << name << "[+,-,!]'bind-id' 'KEY' + ..." << CConsoleStream::EndLine;
		Out() << "'+' - slider plus, '-' - slider minus, '!' - on release" << CConsoleStream::EndLine;
		return;
	}
	// Checked before any expansion, so a refused line binds nothing at all. Each expansion
	// replaces one either-side modifier, so the nested runs count fewer and cannot fail here.
	if (CountEitherSideModifiers(args) > MAX_EITHER_SIDE_MODIFIERS)
	{
		Out() << name << ": more than " << static_cast<int>(MAX_EITHER_SIDE_MODIFIERS)
			  << " modifiers of either side in one line, nothing bound" << CConsoleStream::EndLine;
		return;
	}
	// A modifier of either side binds both; nested runs expand the next one.
	for (const SModifier &modifier : MODIFIERS)
	{
		for (size_t i = 1; i < args.size(); ++i)
		{
			if (args[i] != modifier.either)
				continue;
			// For 'CTRL' + 'ALT' + 'J' this run calls itself with LCTRL and with RCTRL, and each
			// of those splits ALT in turn: four bindings. The return matters, since the unexpanded
			// line must not be bound as well.
			nstl::vector<nstl::wstring> expanded = args;
			expanded[i] = modifier.left;
			BindCommand(name, expanded, context);
			expanded[i] = modifier.right;
			BindCommand(name, expanded, context);
			return;
		}
	}
	// Trimmed before the prefix is looked for, so a prefix written inside the apostrophes is found
	// too.
	nstl::string bindId = TrimmedName(args[0]);
	EBindPrefix prefix = BIND_PREFIX_NONE;
	if (!bindId.empty())
	{
		const char first = bindId[0];
		if (first == '!')
			prefix = BIND_PREFIX_RELEASE;
		else if (first == '+')
			prefix = BIND_PREFIX_SLIDER_PLUS;
		else if (first == '-')
			prefix = BIND_PREFIX_SLIDER_MINUS;
		if (prefix != BIND_PREFIX_NONE)
		{
			// A run of the same prefix character is dropped whole: "!!menu" gives "menu". A
			// different character ends the run, so "+-zoom" is a plus slider for "-zoom".
			size_t skip = 0;
			while (skip < bindId.size() && bindId[skip] == first)
				++skip;
			bindId = nstl::string(bindId.data() + skip, bindId.size() - skip);
		}
	}
	nstl::vector<nstl::string> keyNames;
	// A bare + is only a separator and may be missing; in apostrophes it differs from the bare
	// word and is kept as a key name.
	for (size_t i = 1; i < args.size(); ++i)
		if (args[i] != u"+")
			keyNames.push_back(TrimmedName(args[i]));
	Bind(prefix, bindId, CurrentSection(), keyNames);
}

void UnbindCommand(const nstl::string &name, const nstl::vector<nstl::wstring> &args, void *)
{
	if (args.empty())
	{
		Out() << "usage: " << name << "'bind-id'" << CConsoleStream::EndLine;
		return;
	}
	Unbind(Narrow(args[0]));
}

void UnbindAllCommand(const nstl::string &, const nstl::vector<nstl::wstring> &, void *)
{
	UnbindAll();
}

void BindSectionCommand(const nstl::string &, const nstl::vector<nstl::wstring> &args, void *)
{
	// Without an argument the section goes back to "". Existing bindings are not enabled or
	// disabled here; that waits for the next UpdateBinds.
	CurrentSection() = args.empty() ? nstl::string() : Narrow(args[0]);
}

void BindConfigureCommand(const nstl::string &name, const nstl::vector<nstl::wstring> &args, void *)
{
	if (args.size() < 2)
	{
		Out() << "usage: " << name << "'bind-id' #coef" << CConsoleStream::EndLine;
		return;
	}
	SetControlCoefficient(Narrow(args[0]), NGlobal::ParseWideFloat(args[1]));
}

void BindUpdateCommand(const nstl::string &, const nstl::vector<nstl::wstring> &, void *)
{
	UpdateBinds();
}

void ShowBindCommand(const nstl::string &name, const nstl::vector<nstl::wstring> &args, void *)
{
	if (args.empty())
	{
		Out() << "usage: " << name << "'bind-id'" << CConsoleStream::EndLine;
		return;
	}
	const nstl::string bindId = Narrow(args[0]);
	Out() << "Bind '" << bindId << "' :" << CConsoleStream::EndLine;
	for (const SBindDescription &bind : GetBinds(bindId))
	{
		nstl::string line;
		for (const nstl::string &key : bind.keyNames)
		{
			line += key;
			line += " ";
		}
		Out() << line << CConsoleStream::EndLine;
	}
}

const bool keyBindingsRegistered = (RegisterKeyBindings(), true);
} // namespace

void Bind(EBindPrefix prefix, const nstl::string &bindId, const nstl::string &section,
	const nstl::vector<nstl::string> &keyNames)
{
	if (keyNames.empty())
		return;
	SBind bind = MakeBinding(prefix, section);
	for (const nstl::string &keyName : keyNames)
	{
		const int32_t id = GetControlId(keyName);
		bind.keys.push_back(id);
		// The state belongs to the control, not to this binding. The first binding fills it in and
		// later ones leave it alone, so a configured coefficient survives. GetControlScale returns
		// the kind and writes the divisor in one call, for example 1000 for a hat part;
		// RecordSuperset later depends on that kind.
		SControlBindState &state = GetControlState(id);
		if (state.use == CONTROL_BOUND)
			continue;
		// A coefficient set before the first binding stays.
		if (state.use != CONTROL_COEFFICIENT_ONLY)
			state.coefficient = 1.0f;
		state.use = CONTROL_BOUND;
		state.keyName = keyName;
		state.kind = GetControlScale(id, &state.divisor);
	}
	// The triggers begin as the binding's own keys; UpdateBinds may add buttons of larger
	// combinations.
	bind.triggers = bind.keys;
	CCommand &command = GetCommand(bindId);
	for (const SBind &existing : command.bindings)
		if (IsSameBinding(existing, bind))
			return;
	command.bindings.push_back(bind);
}

void Unbind(const nstl::string &bindId)
{
	// FindCommand is used rather than GetCommand so that unbinding an unknown name does not create
	// a command.
	if (CCommand *command = FindCommand(bindId))
		RemoveSectionBindings(*command);
}

void UnbindAll()
{
	for (auto &entry : GetCommands())
		RemoveSectionBindings(entry.second);
}

nstl::list<SBindDescription> GetBinds(const nstl::string &bindId)
{
	nstl::list<SBindDescription> binds;
	const CCommand *command = FindCommand(bindId);
	if (command == nullptr)
		return binds;
	for (const SBind &bind : command->bindings)
	{
		SBindDescription description;
		description.mode = bind.mode;
		description.prefix = GetPrefix(bind);
		description.section = bind.section;
		for (int32_t key : bind.keys)
			description.keyNames.push_back(GetControlState(key).keyName);
		binds.push_back(description);
	}
	return binds;
}

// Works in two passes. The first clears old results and settles every disabled flag; the second
// compares bindings and needs those flags final, because a disabled binding neither suppresses
// others nor is suppressed.
void UpdateBinds()
{
	const nstl::string &section = CurrentSection();
	nstl::vector<CCommand *> commands;
	for (auto &entry : GetCommands())
	{
		CCommand &command = entry.second;
		commands.push_back(&command);
		for (SBind &bind : command.bindings)
		{
			bind.supersets.clear();
			bind.disabled = false;
			if (!bind.section.empty() && bind.section != section)
			{
				// A combination held while its section is switched away must not stay active, and
				// its running rates are stopped with it.
				bind.active = false;
				bind.disabled = true;
				bind.buttonRate.running = false;
				bind.hatRate.running = false;
				bind.absoluteRate.running = false;
			}
		}
	}
	// Combinations suppress each other only across commands.
	for (size_t i = 0; i < commands.size(); ++i)
	{
		// Starting at i + 1 visits each pair of commands once, which is why both directions are
		// tested inside.
		for (size_t j = i + 1; j < commands.size(); ++j)
		{
			for (SBind &p : commands[i]->bindings)
			{
				if (p.disabled)
					continue;
				for (SBind &q : commands[j]->bindings)
				{
					if (q.disabled)
						continue;
					// With "jump" on J and "save" on LCTRL + J, J is a subset, so "jump" records
					// LCTRL as a superset entry and is held back while LCTRL is down. Equal key
					// sets pass both tests but leave no extra keys, so neither command suppresses
					// the other.
					if (IsSubset(q.keys, p.keys))
						RecordSuperset(p, q);
					if (IsSubset(p.keys, q.keys))
						RecordSuperset(q, p);
				}
			}
		}
	}
}

const nstl::string &GetBindSection()
{
	return CurrentSection();
}

void SetBindSection(const nstl::string &section, bool apply)
{
	// When the section is already current, apply is ignored; after adding bindings to it, call
	// UpdateBinds directly.
	if (section == CurrentSection())
		return;
	CurrentSection() = section;
	if (apply)
		UpdateBinds();
}

void LoadKeyBindings(const char *path)
{
	NGlobal::ExecuteConfigFileIfPresent(path, NGlobal::STORE_KEEP);
	// Runs even when the file is absent. The section applied is the one current after the last
	// line, so a file ending inside a named section leaves that section enabled.
	UpdateBinds();
}

void RegisterKeyBindings()
{
	// This flag is constant-initialised, so it already works when the initialiser of
	// keyBindingsRegistered calls in before main; later calls then do nothing.
	static bool registered = false;
	if (registered)
		return;
	registered = true;
	NGlobal::RegisterCommand("bind", &BindCommand, nullptr);
	NGlobal::RegisterCommand("unbind", &UnbindCommand, nullptr);
	NGlobal::RegisterCommand("unbindall", &UnbindAllCommand, nullptr);
	NGlobal::RegisterCommand("bindsection", &BindSectionCommand, nullptr);
	NGlobal::RegisterCommand("bindconfigure", &BindConfigureCommand, nullptr);
	NGlobal::RegisterCommand("bind_update", &BindUpdateCommand, nullptr);
	NGlobal::RegisterCommand("showbind", &ShowBindCommand, nullptr);
	SKeyBindingFileHooks hooks;
	hooks.load = &LoadKeyBindings;
	// Nothing writes bindings back: "input.cfg" stays as the player wrote it.
	hooks.save = nullptr;
	SetKeyBindingFileHooks(hooks);
	(void)keyBindingsRegistered;
}
} // namespace NInput
