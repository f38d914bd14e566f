/*
 * Wraps a BodyReader in a GObject stream type that is registered on first use. GIO calls body_read
 * through the class table, and the reader lives until the last reference to the stream is dropped.
 */
#include "gtk/body_stream.hpp"

#include <new>

namespace velto::shell {
namespace {

struct VeltoBodyStream {
  // Must be the first field: GObject treats a pointer to the instance as a pointer to its parent.
  GInputStream parent;
  // A pointer, since GObject allocates the instance without running C++ constructors;
  // body_finalize deletes it.
  BodyReader* reader;
};

struct VeltoBodyStreamClass {
  GInputStreamClass parent_class;
};

GType velto_body_stream_get_type();

gssize body_read(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError** error) {
  auto* self = reinterpret_cast<VeltoBodyStream*>(stream);
  auto r = (*self->reader)(static_cast<char*>(buffer), count);
  if (!r) {
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, r.error().text.c_str());
    return -1;
  }
  // A result of 0 tells GIO the body has ended.
  return static_cast<gssize>(*r);
}

gboolean body_close(GInputStream*, GCancellable*, GError**) { return TRUE; }

void body_finalize(GObject* obj) {
  auto* self = reinterpret_cast<VeltoBodyStream*>(obj);
  delete self->reader;
  self->reader = nullptr;
  // The parent's finalize must still run, or what the base classes hold would leak.
  G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(obj)))->finalize(obj);
}

void body_class_init(gpointer klass, gpointer) {
  G_OBJECT_CLASS(klass)->finalize = body_finalize;
  G_INPUT_STREAM_CLASS(klass)->read_fn = body_read;
  G_INPUT_STREAM_CLASS(klass)->close_fn = body_close;
}

void body_init(GTypeInstance* instance, gpointer) {
  reinterpret_cast<VeltoBodyStream*>(instance)->reader = nullptr;
}

GType velto_body_stream_get_type() {
  static GType type = 0;
  if (g_once_init_enter(&type)) {
    GTypeInfo info{};
    info.class_size = sizeof(VeltoBodyStreamClass);
    info.class_init = body_class_init;
    info.instance_size = sizeof(VeltoBodyStream);
    info.instance_init = body_init;
    GType t = g_type_register_static(G_TYPE_INPUT_STREAM, "VeltoBodyStream", &info,
                                     static_cast<GTypeFlags>(0));
    g_once_init_leave(&type, t);
  }
  return type;
}

}  // namespace

GInputStream* make_body_stream(BodyReader reader) {
  auto* s = static_cast<VeltoBodyStream*>(g_object_new(velto_body_stream_get_type(), nullptr));
  s->reader = new BodyReader(std::move(reader));
  return G_INPUT_STREAM(s);
}

}  // namespace velto::shell
