//------------------------------------------------------------------------
// A host's editor window on X11: a top-level window into which a plug-in's
// IPlugView is attached as "X11EmbedWindowID", with the IPlugFrame that
// offers the host's run loop, and captures of what the window shows.
//------------------------------------------------------------------------
#pragma once

#include "editorhost/runloop.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <cstdint>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace editorhost
{

/** Pixels as the X server holds them: 0x00RRGGBB, row by row. */
struct Image
{
	int width{0};
	int height{0};
	std::vector<uint32_t> rgb;
	uint32_t at (int x, int y) const { return rgb[static_cast<size_t> (y) * width + x] & 0xffffff; }
	bool writePNG (const std::string& path) const;
};

/** What a window (with its children) shows now; empty on failure. */
Image captureWindow (xcb_connection_t* connection, uint32_t window);

class EditorWindow : public Steinberg::IPlugFrame
{
public:
	struct Options
	{
		/** The content scale handed to the view before it is attached. */
		double scale{1.};
		/** Whether the IPlugFrame answers for Steinberg::Linux::IRunLoop. */
		bool offerRunLoop{true};
		/** Embed by XEmbed, as the VST 3 SDK's editor host does: after
		    attached(), the plug-in's child must carry _XEMBED_INFO, or the
		    open fails; then it is told who embeds it and given the focus. */
		bool xembed{true};
		std::string title{"editor"};
	};

	explicit EditorWindow (RunLoop& loop);
	virtual ~EditorWindow ();

	/** Creates the controller's "editor" view and attaches it to a new
	    top-level window; on failure false and error() says why. */
	bool open (Steinberg::Vst::IEditController* controller, const Options& options);
	/** removed(), then the view and the window go. */
	void close ();
	/** As a user dragging the host window's edge: the editor's constraint
	    decides the size, then the window takes it and the editor is told.
	    Without constrain, as hosts that ask no constraint: the window takes
	    any size and the editor is told that. */
	bool resizeTo (int width, int height, bool constrain = true);
	bool isOpen () const { return view.get () != nullptr; }
	const std::string& error () const { return lastError; }

	/** Turns the run loop until the plug-in's window is mapped and what it
	    shows has settled. */
	bool waitUntilDrawn (std::chrono::milliseconds timeout = std::chrono::seconds (10));
	/** Turns the run loop until the X server has seen every request of ours
	    and the plug-in had a few turns to answer. */
	void settle ();
	/** What the window shows now. */
	Image capture ();
	/** Top-left of the window on the screen (for synthetic input). */
	bool screenOrigin (int& x, int& y);
	/** Whether the user closed the window (window manager). */
	bool closeRequested () const { return userClosed; }

	Steinberg::IPlugView* plugView () const { return view.get (); }
	Steinberg::ViewRect viewSize () const { return size; }
	uint32_t windowId () const { return window; }
	xcb_connection_t* connection () const { return xcb; }
	/** The plug-in's child windows of ours. */
	std::vector<uint32_t> childWindows ();
	/** XEmbed: the child's _XEMBED_INFO (version, flags) as read after
	    attached(), and how often it asked for the focus since. */
	uint32_t xembedVersion () const { return clientXEmbedVersion; }
	uint32_t xembedFlags () const { return clientXEmbedFlags; }
	int focusRequests () const { return clientFocusRequests; }

	//--- IPlugFrame
	Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view,
	                                          Steinberg::ViewRect* newSize) override;
	DECLARE_FUNKNOWN_METHODS

private:
	bool fail (std::string message);
	void serviceOwnConnection ();
	void destroyWindow ();
	bool embedClient ();
	void sendXEmbed (uint32_t message, uint32_t detail = 0, uint32_t data1 = 0, uint32_t data2 = 0);

	RunLoop& loop;
	Options options;
	Steinberg::IPtr<Steinberg::IPlugView> view;
	Steinberg::ViewRect size{};
	xcb_connection_t* xcb{nullptr};
	uint32_t window{0};
	uint32_t deleteAtom{0};
	uint32_t xembedAtom{0};
	uint32_t client{0};
	uint32_t clientXEmbedVersion{0};
	uint32_t clientXEmbedFlags{0};
	int clientFocusRequests{0};
	bool attached{false};
	bool userClosed{false};
	std::string lastError;
};

} // namespace editorhost
