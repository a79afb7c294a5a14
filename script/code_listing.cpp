/*
 * Turns compiled prototypes into text by decoding their instruction words. ListCode resolves a
 * pool index and hands one output string down to ListProto, which walks the code in pc order and
 * then recurses into nested functions. ListInstruction prints the raw arguments by mode, then what
 * they refer to. The line and local name lookups read only the prototype's debug records, so they
 * also work on their own.
 */
#include "script/code_listing.h"

#include <cstdarg>
#include <cstdio>

#include "script/instruction_format.h"
#include "script/script_proto.h"
#include "script/script_string.h"

namespace NScript
{
namespace
{
void Append(nstl::string *out, const char *format, ...) __attribute__((format(printf, 2, 3)));
void Append(nstl::string *out, const char *format, ...)
{
	char buffer[160];
	va_list args;
	va_start(args, format);
	// vsnprintf returns the length the full text would have had, so a longer result is cut to the
	// 159 characters that fit before the terminator.
	const int n = vsnprintf(buffer, sizeof(buffer), format, args);
	va_end(args);
	if (n > 0)
		out->append(buffer, size_t(n) < sizeof(buffer) ? size_t(n) : sizeof(buffer) - 1);
}

void AppendString(nstl::string *out, const Proto &proto, int32_t index)
{
	if (index < 0 || size_t(index) >= proto.stringConstants.size())
	{
		out->append(" ; ?");
		return;
	}
	Append(out, " ; \"%.60s\"", proto.stringConstants[index]->GetText());
}

void AppendNumber(nstl::string *out, const Proto &proto, int32_t index, bool negate)
{
	if (index < 0 || size_t(index) >= proto.numberConstants.size())
	{
		out->append(" ; ?");
		return;
	}
	const double value = proto.numberConstants[index];
	Append(out, " ; %.14g", negate ? -value : value);
}

void AppendLocal(nstl::string *out, const Proto &proto, int32_t slot, int32_t pc)
{
	const char *name = LocalNameAt(proto, slot, pc);
	if (name != nullptr)
		Append(out, " ; %.60s", name);
}

void ListInstruction(nstl::string *out, const Proto &proto, int32_t pc, int32_t flags)
{
	const Instruction i = proto.code[pc];
	const EOpCode op = GetOpCode(i);
	if (flags & LIST_PC)
		Append(out, "%d ", pc);
	if (flags & LIST_LINES)
		Append(out, "[%d] ", LineOfInstruction(proto, pc));
	// Six opcode bits can hold values up to 63 but OP_INFO has 49 entries, so this test must come
	// before the table is indexed.
	if (op >= NUM_OPCODES)
	{
		Append(out, "?%d\n", int(op));
		return;
	}
	out->append(OP_INFO[op].name);
	switch (OP_INFO[op].mode)
	{
	case OPMODE_U:
		Append(out, " %d", GetArgU(i));
		break;
	case OPMODE_S:
		Append(out, " %d", GetArgS(i));
		break;
	case OPMODE_AB:
		Append(out, " %d %d", GetArgA(i), GetArgB(i));
		break;
	default:
		break;
	}
	switch (op)
	{
	case OP_PUSHSTRING:
	case OP_GETGLOBAL:
	case OP_SETGLOBAL:
	case OP_GETDOTTED:
	case OP_PUSHSELF:
		AppendString(out, proto, GetArgU(i));
		break;
	case OP_PUSHNUM:
	case OP_PUSHNEGNUM:
		AppendNumber(out, proto, GetArgU(i), op == OP_PUSHNEGNUM);
		break;
	case OP_GETLOCAL:
	case OP_SETLOCAL:
	case OP_GETINDEXED:
		AppendLocal(out, proto, GetArgU(i), pc);
		break;
	default:
		// Offsets count from the next instruction: S = 4 at pc 10 shows "to 15". An open jump (S =
		// -1) shows its own pc.
		if (IsJumpOp(op) || (op >= OP_FORPREP && op <= OP_LFORLOOP))
			Append(out, " ; to %d", pc + 1 + GetArgS(i));
		break;
	}
	out->append("\n");
}

void ListProto(nstl::string *out, lua_State *L, const Proto &proto, int32_t flags)
{
	if (flags & LIST_HEADER)
	{
		Append(out, "function line %d: %d params%s, %d slots, %d instructions\n", proto.lineDefined,
			int(proto.paramCount), proto.isVararg ? " + ..." : "", int(proto.maxStackSize), int(proto.code.size()));
	}
	for (int32_t pc = 0; pc < int32_t(proto.code.size()); ++pc)
		ListInstruction(out, proto, pc, flags);
	if (flags & LIST_NESTED)
		for (int32_t nested : proto.nestedProtos)
			ListProto(out, L, *GetProto(L, nested), flags);
}
} // namespace

int32_t LineOfInstruction(const Proto &proto, int32_t pc)
{
	// Non-negative entries are the pcs where the next line begins; negative
	// ones skip lines. The end mark is above every pc.
	int32_t line = 0;
	int32_t found = 0;
	for (int32_t entry : proto.lineInfo)
	{
		if (entry < 0)
		{
			line -= entry;
			continue;
		}
		if (entry > pc)
			break;
		++line;
		found = line;
	}
	return found;
}

const char *LocalNameAt(const Proto &proto, int32_t slot, int32_t pc)
{
	for (const LocVar &local : proto.localVars)
	{
		// Stopping here relies on the records being sorted by startPc.
		if (local.startPc > pc)
			break;
		// Slots count only locals live at pc, and endPc is exclusive. For slot 1 at pc 7 with
		// ranges 0-10, 2-5 and 6-10, the first lowers slot to 0, the second is passed over and the
		// third matches.
		if (pc < local.endPc && slot-- == 0)
			return local.name != nullptr ? local.name->GetText() : nullptr;
	}
	return nullptr;
}

nstl::string ListCode(lua_State *L, int32_t protoIndex, int32_t flags)
{
	nstl::string out;
	ListProto(&out, L, *GetProto(L, protoIndex), flags);
	return out;
}
} // namespace NScript
