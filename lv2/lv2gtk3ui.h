//------------------------------------------------------------------------
// The editor as a GTK 3 widget, for GTK 3 hosts whose suil cannot wrap an
// X11 UI (Debian's Audacity points suil at an empty module folder). The
// widget is a GtkSocket; once it has a window, the X11 editor opens in it
// and, speaking XEmbed, becomes the socket's plug: the socket sizes it,
// passes it the keys and the focus. GLib's main loop stands in for the
// host's idle calls. Only GTK 3 hosts load this binary: GTK 2 and Qt hosts
// find no way to embed a GTK 3 widget and take the X11 editor instead.
//------------------------------------------------------------------------
#pragma once

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>

#include <array>
#include <cstdint>

namespace NQ::Lv2
{
namespace
{

struct Gtk3Editor
{
	GtkWidget* socket{nullptr};
	LV2UI_Handle editor{nullptr}; // the X11 editor, while the socket has a window
	guint idleSource{0};
	gulong realizeHandler{0};
	gulong unrealizeHandler{0};
	gulong allocateHandler{0};
	// Until the window first showed the panel at its size, the socket asks
	// for that size; from then on only for the smallest panel, so the host's
	// window can be made smaller too.
	bool onlyMinimum{false};

	// What instantiate was given, for the X11 editor opened at realize.
	std::string bundlePath;
	LV2UI_Write_Function write{nullptr};
	LV2UI_Controller host{nullptr};
	LV2UI_Touch* touch{nullptr};
	LV2UI_Resize resize{};

	// Port values that came before the editor did.
	std::array<float, kNumParams> ports{};
	std::array<bool, kNumParams> portSet{};

	void open ()
	{
		if (editor || !socket)
			return;
		const auto parent = static_cast<uintptr_t> (gtk_socket_get_id (GTK_SOCKET (socket)));
		const LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*> (parent)};
		const LV2_Feature resizeFeature{LV2_UI__resize, &resize};
		const LV2_Feature touchFeature{LV2_UI__touch, touch};
		const LV2_Feature* features[] = {&parentFeature, &resizeFeature, touch ? &touchFeature : nullptr,
		                                 nullptr};
		LV2UI_Widget child = nullptr;
		editor = descriptor.instantiate (&descriptor, kPluginUri, bundlePath.c_str (), write, host, &child,
		                                 features);
		if (!editor)
			return;
		for (uint32_t port = 0; port < kNumParams; ++port)
			if (portSet[port])
				descriptor.port_event (editor, port, sizeof (float), 0, &ports[port]);
		idleSource = g_timeout_add (15, &Gtk3Editor::onIdle, this);
	}

	void close ()
	{
		if (idleSource)
			g_source_remove (idleSource);
		idleSource = 0;
		if (editor)
			descriptor.cleanup (editor);
		editor = nullptr;
		onlyMinimum = false;
	}

	/** The panel's size for a size of the host's window (the aspect kept, the
	    bounds applied). */
	ViewRect panelFitting (int width, int height) const
	{
		ViewRect r (0, 0, width, height);
		auto* e = static_cast<Editor*> (editor);
		if (e && e->view)
			e->view->checkSizeConstraint (&r);
		return r;
	}

	static gboolean onIdle (gpointer self)
	{
		auto* e = static_cast<Gtk3Editor*> (self);
		if (e->editor)
			idle (e->editor);
		return G_SOURCE_CONTINUE;
	}
	static void onRealize (GtkWidget*, gpointer self) { static_cast<Gtk3Editor*> (self)->open (); }
	// The socket's window goes, and the editor's window with it.
	static void onUnrealize (GtkWidget*, gpointer self) { static_cast<Gtk3Editor*> (self)->close (); }
	// The socket gives the editor's window its allocation, and the editor
	// follows that size; here the host's window is only freed to shrink.
	static void onAllocate (GtkWidget* widget, GdkRectangle*, gpointer self)
	{
		auto* e = static_cast<Gtk3Editor*> (self);
		if (e->onlyMinimum || !e->editor || !gtk_widget_get_mapped (widget))
			return;
		e->onlyMinimum = true;
		const ViewRect smallest = e->panelFitting (0, 0);
		gtk_widget_set_size_request (widget, smallest.getWidth (), smallest.getHeight ());
	}
	/** The panel asks for a size, larger or smaller. */
	static int onResize (LV2UI_Feature_Handle self, int width, int height)
	{
		auto* e = static_cast<Gtk3Editor*> (self);
		if (!e->socket)
			return 1;
		if (!e->onlyMinimum || !e->editor)
		{
			gtk_widget_set_size_request (e->socket, width, height);
			return 0;
		}
		GtkAllocation now;
		gtk_widget_get_allocation (e->socket, &now);
		if (now.width == width && now.height == height)
			return 0;
		// The top-level window grows or shrinks by what the panel does; one
		// the user cannot resize follows the socket's request instead.
		GtkWidget* top = gtk_widget_get_toplevel (e->socket);
		if (GTK_IS_WINDOW (top) && gtk_window_get_resizable (GTK_WINDOW (top)))
		{
			int topWidth = 0, topHeight = 0;
			gtk_window_get_size (GTK_WINDOW (top), &topWidth, &topHeight);
			gtk_window_resize (GTK_WINDOW (top), std::max (1, topWidth + width - now.width),
			                   std::max (1, topHeight + height - now.height));
		}
		else
			gtk_widget_set_size_request (e->socket, width, height);
		// The socket gives the editor's window the new allocation, and the
		// panel follows it then.
		return 0;
	}
};

LV2UI_Handle instantiateGtk3 (const LV2UI_Descriptor*, const char* pluginUri, const char* bundlePath,
                              LV2UI_Write_Function write, LV2UI_Controller host, LV2UI_Widget* widget,
                              const LV2_Feature* const* features)
{
	if (!pluginUri || std::strcmp (pluginUri, kPluginUri) != 0 || !bundlePath || !write || !widget)
		return nullptr;
	// A GTK 3 host only: this binary links GTK 3, and the socket is X11's.
	GdkDisplay* display = gdk_display_get_default ();
	if (!display || !GDK_IS_X11_DISPLAY (display))
		return nullptr;
	auto* self = new (std::nothrow) Gtk3Editor;
	if (!self)
		return nullptr;
	self->bundlePath = bundlePath;
	self->write = write;
	self->host = host;
	for (int i = 0; features && features[i]; ++i)
		if (!std::strcmp (features[i]->URI, LV2_UI__touch))
			self->touch = static_cast<LV2UI_Touch*> (features[i]->data);
	self->resize = {self, &Gtk3Editor::onResize};

	self->socket = gtk_socket_new ();
	g_object_ref_sink (self->socket);
	// The panel's design size until the editor gives its own.
	gtk_widget_set_size_request (self->socket, 660, 440);
	self->realizeHandler =
	    g_signal_connect_after (self->socket, "realize", G_CALLBACK (&Gtk3Editor::onRealize), self);
	self->unrealizeHandler =
	    g_signal_connect (self->socket, "unrealize", G_CALLBACK (&Gtk3Editor::onUnrealize), self);
	self->allocateHandler =
	    g_signal_connect_after (self->socket, "size-allocate", G_CALLBACK (&Gtk3Editor::onAllocate), self);
	*widget = self->socket;
	return self;
}

void cleanupGtk3 (LV2UI_Handle handle)
{
	auto* self = static_cast<Gtk3Editor*> (handle);
	self->close ();
	g_signal_handler_disconnect (self->socket, self->realizeHandler);
	g_signal_handler_disconnect (self->socket, self->unrealizeHandler);
	g_signal_handler_disconnect (self->socket, self->allocateHandler);
	g_object_unref (self->socket);
	delete self;
}

void portEventGtk3 (LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	auto* self = static_cast<Gtk3Editor*> (handle);
	if (self->editor)
	{
		descriptor.port_event (self->editor, port, size, format, buffer);
		return;
	}
	if (port < kNumParams && format == 0 && size == sizeof (float) && buffer)
	{
		std::memcpy (&self->ports[port], buffer, sizeof (float));
		self->portSet[port] = true;
	}
}

const void* extensionDataGtk3 (const char*)
{
	return nullptr;
}

const LV2UI_Descriptor gtk3Descriptor{kGtk3UiUri, instantiateGtk3, cleanupGtk3, portEventGtk3,
                                      extensionDataGtk3};

} // namespace
} // namespace NQ::Lv2

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
	return index == 0 ? &NQ::Lv2::gtk3Descriptor : nullptr;
}
