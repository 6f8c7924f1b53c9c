//------------------------------------------------------------------------
// What a window shows around the panel: the headless render of the panel
// where the panel lies, the panel's background everywhere else.
//------------------------------------------------------------------------
#pragma once

#include "editorhost/editorwindow.h"

#include <cstdint>
#include <string>

namespace paneltest
{

struct Placement
{
	int wrongPanel{0};      // pixels of the panel that differ from the render
	int wrongBackground{0}; // pixels around it that are not the background
};

/** The panel's size w x h at left, top of shown; reference is its render at
    that size. The panel's last row and column are left out: at sizes that
    are not whole pixels they blend into the margins. */
inline Placement place (const editorhost::Image& shown, const editorhost::Image& reference, int left, int top,
                        int w, int h, uint32_t background)
{
	Placement p;
	for (int y = 0; y < shown.height; ++y)
		for (int x = 0; x < shown.width; ++x)
		{
			const bool inside = x >= left && x < left + w && y >= top && y < top + h;
			if (!inside)
				p.wrongBackground += shown.at (x, y) != (background & 0xffffff);
			else if (x < left + w - 1 && y < top + h - 1)
			{
				const int rx = x - left, ry = y - top;
				if (rx >= reference.width || ry >= reference.height)
					++p.wrongPanel;
				else
					p.wrongPanel += shown.at (x, y) != reference.at (rx, ry);
			}
		}
	return p;
}

/** Both pictures kept for a look when they differ. */
inline void keep (const editorhost::Image& shown, const editorhost::Image& reference, const std::string& path)
{
	shown.writePNG (path + "-shown.png");
	reference.writePNG (path + "-reference.png");
}

} // namespace paneltest
