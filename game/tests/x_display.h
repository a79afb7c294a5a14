// Reads the virtual X display the r7 runs draw on straight from the X
// server, in the test's own process: its pixels, how many colours it shows,
// and the game's window. A program started for every look (ImageMagick's
// import, xdotool search) cost a quarter of a second of processor time each,
// and the tests look several times a second while they wait.
#pragma once

#include <xcb/xcb.h>

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace NR7Process
{
// A connection to $DISPLAY and its screen, closed with the object.
class CXConnection
{
public:
	CXConnection()
	{
		int number = 0;
		connection = xcb_connect(nullptr, &number);
		if (xcb_connection_has_error(connection) != 0)
			return;
		const xcb_setup_t *setup = xcb_get_setup(connection);
		xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
		for (int i = 0; i < number && screens.rem > 0; ++i)
			xcb_screen_next(&screens);
		if (screens.rem > 0)
		{
			screen = screens.data;
			lsbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
		}
	}
	~CXConnection()
	{
		if (connection != nullptr)
			xcb_disconnect(connection);
	}
	CXConnection(const CXConnection &) = delete;
	CXConnection &operator=(const CXConnection &) = delete;

	bool Open() const { return screen != nullptr; }
	xcb_connection_t *Get() const { return connection; }
	const xcb_screen_t &Screen() const { return *screen; }
	bool LsbFirst() const { return lsbFirst; }

private:
	xcb_connection_t *connection = nullptr;
	const xcb_screen_t *screen = nullptr;
	bool lsbFirst = true;
};

// The root window's image as the server sends it, 32-bit pixels row after
// row (free it with std::free); null when the display cannot be read or is
// not 24-bit true colour in 32-bit pixels (the tests' virtual display is).
// red, green, blue: the byte of each in a pixel.
inline xcb_get_image_reply_t *GetDisplayImage(const CXConnection &display, int *red, int *green, int *blue)
{
	if (!display.Open() || display.Screen().root_depth != 24)
		return nullptr;
	const xcb_screen_t &screen = display.Screen();
	const int width = screen.width_in_pixels;
	const int height = screen.height_in_pixels;
	xcb_get_image_reply_t *image = xcb_get_image_reply(display.Get(),
		xcb_get_image(display.Get(), XCB_IMAGE_FORMAT_Z_PIXMAP, screen.root, 0, 0, uint16_t(width), uint16_t(height), ~0u), nullptr);
	if (image != nullptr && xcb_get_image_data_length(image) != width * height * 4)
	{
		std::free(image);
		return nullptr;
	}
	// A 32-bit pixel holds red, green and blue from its high byte down.
	*red = display.LsbFirst() ? 2 : 1;
	*green = display.LsbFirst() ? 1 : 2;
	*blue = display.LsbFirst() ? 0 : 3;
	return image;
}

// The root window's pixels as bytes red, green, blue, row after row, as
// `import -window root -depth 8 rgb:-` writes them; empty when the display
// cannot be read (see GetDisplayImage). displayWidth: where given, gets the
// display's width.
inline std::string CaptureDisplayRgb(int *displayWidth = nullptr)
{
	const CXConnection display;
	int red = 0, green = 0, blue = 0;
	xcb_get_image_reply_t *image = GetDisplayImage(display, &red, &green, &blue);
	std::string rgb;
	if (image != nullptr)
	{
		const int width = display.Screen().width_in_pixels;
		if (displayWidth != nullptr)
			*displayWidth = width;
		const uint8_t *pixel = xcb_get_image_data(image);
		rgb.resize(size_t(xcb_get_image_data_length(image)) / 4 * 3);
		// Raw pointers: test code is built without optimisation, where every
		// operator[] is a call, and the tests look at the display many
		// times a second while they wait for a picture.
		for (char *out = rgb.data(), *end = out + rgb.size(); out != end; out += 3, pixel += 4)
		{
			out[0] = char(pixel[red]);
			out[1] = char(pixel[green]);
			out[2] = char(pixel[blue]);
		}
	}
	std::free(image);
	return rgb;
}

// How many colours the display shows (ImageMagick's %k); 0 when it cannot be
// read. The tests ask it every poll while they wait for a picture: it reads
// the server's pixels in place, and keeps its bit per colour from one look
// to the next, clearing only the bytes it set. A fresh 2 MB table and copy
// of the picture a look were most of a test program's processor time under
// the sanitizers, whose allocator maps every large block anew.
inline int CountDisplayColours()
{
	const CXConnection display;
	int red = 0, green = 0, blue = 0;
	xcb_get_image_reply_t *image = GetDisplayImage(display, &red, &green, &blue);
	if (image == nullptr)
		return 0;
	static thread_local std::vector<uint8_t> seen(size_t(1) << 21);
	static thread_local std::vector<uint32_t> setBytes;
	// Raw pointers, as above (a vector's operator[] is a call without optimisation).
	uint8_t *const bits = seen.data();
	int colours = 0;
	const uint8_t *pixel = xcb_get_image_data(image);
	for (const uint8_t *end = pixel + xcb_get_image_data_length(image); pixel != end; pixel += 4)
	{
		const uint32_t colour = uint32_t(pixel[red]) << 16 | uint32_t(pixel[green]) << 8 | pixel[blue];
		const uint8_t bit = uint8_t(1u << (colour & 7));
		uint8_t &byte = bits[colour >> 3];
		if ((byte & bit) == 0)
		{
			if (byte == 0)
				setBytes.push_back(colour >> 3);
			byte |= bit;
			++colours;
		}
	}
	std::free(image);
	for (const uint32_t index : setBytes)
		bits[index] = 0;
	setBytes.clear();
	return colours;
}

// The colour of a point of the display as ImageMagick names it ("#203058");
// empty when it cannot be read.
inline std::string DisplayColourAt(int x, int y)
{
	int width = 0;
	const std::string rgb = CaptureDisplayRgb(&width);
	const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 3;
	if (x < 0 || y < 0 || x >= width || at + 2 >= rgb.size())
		return {};
	char text[8];
	std::snprintf(text, sizeof(text), "#%02X%02X%02X", unsigned(uint8_t(rgb[at])), unsigned(uint8_t(rgb[at + 1])),
		unsigned(uint8_t(rgb[at + 2])));
	return text;
}

// The atom of a property name; XCB_ATOM_NONE when the server has none.
inline xcb_atom_t InternAtom(xcb_connection_t *c, const std::string &name)
{
	xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.c_str()), nullptr);
	const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
	std::free(reply);
	return atom;
}

// A window's property as bytes (the library counts its length in bytes
// whatever the property's unit); empty when it has none.
inline std::string WindowProperty(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property)
{
	if (property == XCB_ATOM_NONE)
		return {};
	xcb_get_property_reply_t *value =
		xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
	std::string bytes;
	if (value != nullptr)
		bytes.assign(static_cast<const char *>(xcb_get_property_value(value)), size_t(xcb_get_property_value_length(value)));
	std::free(value);
	return bytes;
}

// The id (in decimal, as xdotool prints it) of the first viewable window
// below the root for which matches(connection, window) holds, in the order
// xdotool search --onlyvisible walks them; empty while there is none.
template <class TMatches> std::string FindViewableWindowWhere(TMatches matches)
{
	const CXConnection display;
	if (!display.Open())
		return {};
	xcb_connection_t *c = display.Get();
	const auto viewable = [&](xcb_window_t window) {
		xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
		const bool shown = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
		std::free(attributes);
		return shown;
	};
	// Breadth first through the window tree, as the windows are created.
	std::vector<xcb_window_t> pending{display.Screen().root};
	for (size_t next = 0; next < pending.size(); ++next)
	{
		xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, pending[next]), nullptr);
		if (tree == nullptr)
			continue;
		const xcb_window_t *children = xcb_query_tree_children(tree);
		for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
			pending.push_back(children[i]);
		std::free(tree);
	}
	for (size_t at = 1; at < pending.size(); ++at)
		if (matches(c, pending[at]) && viewable(pending[at]))
			return std::to_string(pending[at]);
	return {};
}

// The viewable window titled `name` (its WM_NAME or _NET_WM_NAME), as
// `xdotool search --onlyvisible --name '^name$'` finds it.
inline std::string FindViewableWindow(const std::string &name)
{
	return FindViewableWindowWhere([&](xcb_connection_t *c, xcb_window_t window) {
		return WindowProperty(c, window, XCB_ATOM_WM_NAME) == name ||
			WindowProperty(c, window, InternAtom(c, "_NET_WM_NAME")) == name;
	});
}

// The viewable window of a process (its _NET_WM_PID), as `xdotool search
// --onlyvisible --pid` finds it.
inline std::string FindViewableWindowOf(pid_t pid)
{
	return FindViewableWindowWhere([&](xcb_connection_t *c, xcb_window_t window) {
		const std::string owner = WindowProperty(c, window, InternAtom(c, "_NET_WM_PID"));
		uint32_t value = 0;
		if (owner.size() != sizeof(value))
			return false;
		std::memcpy(&value, owner.data(), sizeof(value));
		return pid_t(value) == pid;
	});
}
} // namespace NR7Process
