// The device objects of the programs (pixel and vertex shaders, vertex
// declarations), their choice by the adapter's shader versions, applying them
// at draw time, and the constant registers every vertex shader relies on.
#include "gfx/programs.h"

#include <cstdio>

#include "console/console_stream.h"
#include "gfx/device_module.h"
#include "gfx/device_state.h"
#include "gfx/dynamic_tris.h"
#include "gfx/gfx_query.h"
#include "platform/window_message_box.h"

namespace NGfx
{
using namespace NGfxDevice;

namespace
{
constexpr int32_t SHADER_TABLE_SIZE = 256;
constexpr int32_t DECLARATION_TABLE_SIZE = 200;
// "No program applied": never a program's address, a format or a number.
constexpr int32_t NONE = -1;

// Format 4 (SGeomVecT2C1) and the packed layout of the others (SGeomVecFull).
const SVertexElement DECLARATION_FULL[] = {
	{0, 0, DECLTYPE_FLOAT3, DECLMETHOD_DEFAULT, DECLUSAGE_POSITION, 0},
	{0, 12, DECLTYPE_D3DCOLOR, DECLMETHOD_DEFAULT, DECLUSAGE_NORMAL, 0},
	{0, 16, DECLTYPE_SHORT2, DECLMETHOD_DEFAULT, DECLUSAGE_TEXCOORD, 0},
	{0, 20, DECLTYPE_SHORT2, DECLMETHOD_DEFAULT, DECLUSAGE_TEXCOORD, 1},
	{0, 24, DECLTYPE_D3DCOLOR, DECLMETHOD_DEFAULT, DECLUSAGE_TANGENT, 0},
	{0, 28, DECLTYPE_D3DCOLOR, DECLMETHOD_DEFAULT, DECLUSAGE_TANGENT, 1},
	DeclEnd(),
};
const SVertexElement DECLARATION_T2C1[] = {
	{0, 0, DECLTYPE_FLOAT3, DECLMETHOD_DEFAULT, DECLUSAGE_POSITION, 0},
	{0, 12, DECLTYPE_D3DCOLOR, DECLMETHOD_DEFAULT, DECLUSAGE_COLOR, 0},
	{0, 16, DECLTYPE_FLOAT2, DECLMETHOD_DEFAULT, DECLUSAGE_TEXCOORD, 0},
	{0, 24, DECLTYPE_FLOAT2, DECLMETHOD_DEFAULT, DECLUSAGE_TEXCOORD, 1},
	DeclEnd(),
};

const SVertexElement *GetDeclarationElements(int32_t format)
{
	return format == VERTEX_FORMAT_T2C1 ? DECLARATION_T2C1 : DECLARATION_FULL;
}

// Per device.
struct SProgramObjects
{
	TGfxPtr<IGfxPixelShader> pixelShaders[SHADER_TABLE_SIZE];
	// Indexed by the number itself, while the pixel table above uses number - 1: vertex program 1
	// is in slot 1 and slot 0 stays empty, but pixel program 1 is in slot 0.
	TGfxPtr<IGfxVertexShader> vertexShaders[SHADER_TABLE_SIZE];
	TGfxPtr<IGfxVertexDeclaration> declarations[DECLARATION_TABLE_SIZE];
	// Compared by address and not owned. It and the two numbers below mirror what the device was
	// last sent, so anything that clears the device's state has to go with ForgetAppliedPrograms.
	const SProgram *lastProgram = nullptr;
	int32_t lastFormat = NONE;
	int32_t lastVertexProgram = NONE;
};

SProgramObjects &GetObjects()
{
	static SProgramObjects objects;
	return objects;
}

void ApplyRenderStates(const SProgramRenderState *list)
{
	for (; list->state != 0; ++list)
		SetRenderState(list->state, list->value);
}

void ApplyStageStates(const SProgramStageState *list)
{
	for (; list->stage >= 0; ++list)
		SetTextureStageState(uint32_t(list->stage), list->type, list->value);
}

// Which of a program's codes the adapter runs; 0 when none.
uint32_t ChoosePixelShaderCode(const SProgram &program, const SCapabilityFlags &flags)
{
	// The base code is the starting choice and a 1.4 code replaces it. The two newer kinds are
	// looked at when nothing has been found so far, so a program with a base code keeps it even on
	// a 2.0 adapter.
	uint32_t code = program.code1;
	if (flags.pixelShader14 && program.code14 != 0)
		code = program.code14;
	// Above 2.0 goes first: with no base or 1.4 code, an adapter with both flags takes code2x, and
	// code20 when code2x is 0.
	if (flags.pixelShaderAbove20 && code == 0)
		code = program.code2x;
	if (flags.pixelShader20 && code == 0)
		code = program.code20;
	// The base code was taken without asking the adapter, and it can itself be a 2.0 version word,
	// so that case is turned down here.
	if (code == PixelShaderVersion(2, 0) && !flags.pixelShader20)
		return 0;
	return code;
}

// A device without code for a program number answers "not available": that
// program draws without a shader, as a missing shader always does, so only
// real failures reach the console.
void ReportShaderResult(TGfxResult result, const char *what)
{
	if (result != GFXERR_NOTAVAILABLE)
		ReportResult(result, "%s", what);
}

// Walks numbers 1 to 38, for which GetProgram gives a program. A program without a code for this
// adapter keeps a null slot, and ApplyProgram repeats the same choice to tell that apart from a
// failed creation.
void CreatePixelShaders(IGfxDevice *device)
{
	SProgramObjects &objects = GetObjects();
	const SCapabilityFlags &flags = GetCapabilities();
	for (int32_t number = 1; number <= PROGRAM_COUNT; ++number)
	{
		const uint32_t code = ChoosePixelShaderCode(*GetProgram(number), flags);
		if (code == 0)
			continue;
		TGfxPtr<IGfxPixelShader> &slot = objects.pixelShaders[number - 1];
		ReportShaderResult(device->CreatePixelShader(uint32_t(number), code, slot.GetAddressForWrite()), "CreatePixelShader failed");
	}
}

void CreateVertexObjects(IGfxDevice *device)
{
	SProgramObjects &objects = GetObjects();
	for (int32_t number = 1; number <= VERTEX_PROGRAM_COUNT; ++number)
	{
		TGfxPtr<IGfxVertexShader> &slot = objects.vertexShaders[number];
		ReportShaderResult(device->CreateVertexShader(uint32_t(number), GetVertexProgramVersion(number), slot.GetAddressForWrite()), "CreateVertexShader failed");
	}
	for (int32_t format = 0; format < VERTEX_FORMAT_COUNT; ++format)
	{
		TGfxPtr<IGfxVertexDeclaration> &slot = objects.declarations[format];
		ReportResult(device->CreateVertexDeclaration(GetDeclarationElements(format), slot.GetAddressForWrite()), "CreateVertexDeclaration failed");
	}
}

// c0 zero, c1 one, c2 small powers of two, c3 unpacks a byte-packed normal,
// c4 and c6 texture-coordinate scales. c5 and c7 are loaded by the rendering
// code (c7 would map the register targets, which this system does not make);
// they start at 0.
void LoadConstantRegisters(IGfxDevice *device)
{
	// c3 turns a byte into -1..1. A D3DCOLOR component arrives as byte / 255, so value * 255/127 -
	// 128/127 is (byte - 128) / 127: 255 gives 1, 128 gives 0 and 1 gives -1.
	const float constants[8][4] = {
		{0, 0, 0, 0},
		{1, 1, 1, 1},
		{0.5f, 1, 2, 4},
		{255.0f / 127.0f, -128.0f / 127.0f, 0, 0},
		{0.25f, 0.0625f, 0, 4096},
		{0, 0, 0, 0},
		{1.0f / 2048.0f, 1.0f / 65536.0f, 0.5f, 0},
		{0, 0, 0, 0},
	};
	device->SetVertexShaderConstantF(0, &constants[0][0], 8);
}

// With lighting on and the diffuse source set to the material, white leaves the light's colour as
// it is; SetFixedFunctionLighting relies on this for number 3.
void SetWhiteMaterial(IGfxDevice *device)
{
	SGfxMaterial material;
	material.diffuse = SGfxColorValue{1, 1, 1, 1};
	material.ambient = SGfxColorValue{1, 1, 1, 1};
	device->SetMaterial(&material);
}

// Fixed-function mode: a vertex program number selects a lighting set-up.
void SetFixedFunctionLighting(int32_t vertexProgram)
{
	switch (vertexProgram)
	{
	case 1:
		SetRenderState(RS_LIGHTING, 0);
		SetTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);
		break;
	case 2:
		SetRenderState(RS_LIGHTING, 0);
		SetTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT2);
		break;
	case 3:
		SetRenderState(RS_LIGHTING, 1);
		SetRenderState(RS_DIFFUSEMATERIALSOURCE, MCS_MATERIAL);
		SetTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);
		break;
	case 4:
		SetRenderState(RS_LIGHTING, 1);
		SetRenderState(RS_DIFFUSEMATERIALSOURCE, MCS_COLOR1);
		SetTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);
		break;
	// Any other number leaves the states as they are, so the set-up of the previous number stays
	// in force.
	default:
		break;
	}
}

bool IsPowerOfTwo(int32_t n)
{
	return (n & (n - 1)) == 0;
}
} // namespace

void CreateShaders()
{
	// Runs before the device check, so without a device the tables end up empty, and with one no
	// object of an earlier call is left in a slot that is skipped below.
	ReleasePrograms();
	IGfxDevice *device = GetDevice();
	if (device == nullptr)
		return;
	if (GetCapabilities().pixelShader11)
		CreatePixelShaders(device);
	if (!IsFixedFunctionOnly())
	{
		CreateVertexObjects(device);
		LoadConstantRegisters(device);
	}
	else
		SetWhiteMaterial(device);
	TestQueryAvailability();
}

void ReleasePrograms()
{
	SProgramObjects &objects = GetObjects();
	for (TGfxPtr<IGfxPixelShader> &shader : objects.pixelShaders)
		shader.Reset();
	for (TGfxPtr<IGfxVertexShader> &shader : objects.vertexShaders)
		shader.Reset();
	for (TGfxPtr<IGfxVertexDeclaration> &declaration : objects.declarations)
		declaration.Reset();
	// Without this, ApplyProgram would take the program as already applied and skip it after the
	// tables are filled again.
	ForgetAppliedPrograms();
}

void ForgetAppliedPrograms()
{
	SProgramObjects &objects = GetObjects();
	objects.lastProgram = nullptr;
	objects.lastFormat = NONE;
	objects.lastVertexProgram = NONE;
}

namespace
{
// A program number the device has no shader for draws without one: say so
// on the console, once per number and kind.
void ReportMissingShader(bool pixel, int32_t number)
{
	// Static, so the record outlives a device reset and a message is not repeated after
	// CreateShaders. Row 1 is for pixel programs, row 0 for vertex programs.
	static bool reported[2][SHADER_TABLE_SIZE] = {};
	if (number <= 0 || number >= SHADER_TABLE_SIZE || reported[pixel ? 1 : 0][number])
		return;
	reported[pixel ? 1 : 0][number] = true;
	GetConsoleOut() << (pixel ? "gfx: pixel program " : "gfx: vertex program ") << number
					<< " has no shader on this device; drawing without it" << CConsoleStream::EndLine;
}
} // namespace

void ApplyProgram(const SProgram *program)
{
	SProgramObjects &objects = GetObjects();
	IGfxDevice *device = GetDevice();
	if (program == nullptr || program == objects.lastProgram || device == nullptr)
		return;
	// Triangles gathered so far belong to the old state and must be drawn before any of it
	// changes.
	FlushDynamicTris();
	objects.lastProgram = program;
	ApplyRenderStates(program->renderStates);
	ApplyStageStates(program->stageStates);
	if (GetCapabilities().pixelShader11)
	{
		IGfxPixelShader *shader = objects.pixelShaders[program->number - 1].Get();
		// A program with no code for this adapter had nothing to create, so its null slot is
		// expected; a null slot where a code was chosen is worth a message.
		if (shader == nullptr && ChoosePixelShaderCode(*program, GetCapabilities()) != 0)
			ReportMissingShader(true, program->number);
		device->SetPixelShader(shader);
	}
	else
	{
		// Sent after the common lists, so where both name the same state the fixed-function value
		// wins.
		ApplyRenderStates(program->fixedRenderStates);
		ApplyStageStates(program->fixedStageStates);
	}
}

void SetVertexProgram(int32_t vertexProgram, int32_t vertexFormat)
{
	SProgramObjects &objects = GetObjects();
	IGfxDevice *device = GetDevice();
	if (device == nullptr)
		return;
	const bool formatChanges = vertexFormat != objects.lastFormat;
	const bool programChanges = vertexProgram != objects.lastVertexProgram;
	if (formatChanges || programChanges)
		FlushDynamicTris();
	const bool validFormat = vertexFormat >= 0 && vertexFormat < VERTEX_FORMAT_COUNT;
	if (IsFixedFunctionOnly())
	{
		if (formatChanges)
			device->SetFVF(GetVertexFormatFVF(vertexFormat));
		if (programChanges)
			SetFixedFunctionLighting(vertexProgram);
	}
	else
	{
		if (formatChanges)
			device->SetVertexDeclaration(validFormat ? objects.declarations[vertexFormat].Get() : nullptr);
		if (programChanges)
		{
			// These are the bounds of the table, wider than the 38 real programs. Number 0 or less
			// and numbers from 39 up set a null shader without a message.
			const bool validProgram = vertexProgram > 0 && vertexProgram < SHADER_TABLE_SIZE;
			IGfxVertexShader *shader = validProgram ? objects.vertexShaders[vertexProgram].Get() : nullptr;
			if (shader == nullptr && vertexProgram > 0 && vertexProgram <= VERTEX_PROGRAM_COUNT)
				ReportMissingShader(false, vertexProgram);
			device->SetVertexShader(shader);
		}
	}
	// The numbers are kept even when they were out of range, so a second call with the same ones
	// sends nothing.
	objects.lastFormat = vertexFormat;
	objects.lastVertexProgram = vertexProgram;
}

// Asks about the state the device holds at this moment; the two numbers go into the message and
// select nothing, so the programs have to be applied first.
void ValidateProgram(int32_t program, int32_t vertexProgram)
{
	IGfxDevice *device = GetDevice();
	if (device == nullptr)
		return;
	uint32_t passes = 0;
	if (device->ValidateDevice(&passes) == GFX_OK)
		return;
	char text[128];
	std::snprintf(text, sizeof(text), "D3D validate device failed ps = %d,  vs = %d", program, vertexProgram);
	NPlatform::ShowMessageBox(text, "Error");
}

void SetVertexShaderConstantF(uint32_t reg, const float *data, uint32_t count)
{
	IGfxDevice *device = GetDevice();
	if (device == nullptr || data == nullptr || count == 0)
		return;
	FlushDynamicTris();
	device->SetVertexShaderConstantF(reg, data, count);
}

void SetVertexShaderConstantColor(uint32_t reg, const CVec3 &color)
{
	const float value[4] = {color.x, color.y, color.z, 0};
	SetVertexShaderConstantF(reg, value, 1);
}

void SetConstantColor(uint32_t reg, const CVec4 *colors, uint32_t count)
{
	IGfxDevice *device = GetDevice();
	if (device == nullptr || colors == nullptr || count == 0)
		return;
	FlushDynamicTris();
	if (GetCapabilities().pixelShader11)
	{
		static_assert(sizeof(CVec4) == 4 * sizeof(float));
		device->SetPixelShaderConstantF(reg, &colors[0].x, count);
	}
	else
		SetRenderState(RS_TEXTUREFACTOR, PackColor(colors[0]));
}

void SetConstantColorRGB(uint32_t reg, const CVec3 &color)
{
	const CVec4 value(color.x, color.y, color.z, 0);
	SetConstantColor(reg, &value, 1);
}

CVec4 GetTargetMapping(int32_t width, int32_t height)
{
	// The result's first two values scale and the last two shift; the y scale is negative because
	// clip space points up and texture rows run down. For 256 x 128 this gives (0.5, -0.5,
	// 128.5/256, 64.5/128), so clip x = -1 lands on 0.5/256, half a texel in.
	const float w = float(width);
	const float h = float(height);
	float dx = w;
	float dy = h;
	// Under the quirk coordinates stay in texels: 640 x 480 gives (320, -240, 320.5, 240.5). One
	// side that is not a power of two is enough to switch both axes.
	if ((!IsPowerOfTwo(width) || !IsPowerOfTwo(height)) && GetCapabilities().nvNonPow2Quirk)
		dx = dy = 1;
	// A target of no size maps nothing (and must not divide by zero).
	if (dx == 0 || dy == 0)
		return CVec4(0, 0, 0, 0);
	return CVec4((w / 2) / dx, -(h / 2) / dy, (w / 2 + 0.5f) / dx, (h / 2 + 0.5f) / dy);
}

uint32_t GetCreatedPixelShaderVersion(int32_t program)
{
	if (program < 1 || program > PROGRAM_COUNT)
		return 0;
	const TGfxPtr<IGfxPixelShader> &shader = GetObjects().pixelShaders[program - 1];
	return shader ? shader->GetVersion() : 0;
}

bool HasVertexShader(int32_t vertexProgram)
{
	// Numbers from 39 up to the table's end pass this check, but their slots are not filled, so
	// the answer is still false.
	if (vertexProgram < 1 || vertexProgram >= SHADER_TABLE_SIZE)
		return false;
	return bool(GetObjects().vertexShaders[vertexProgram]);
}
} // namespace NGfx
