// veltomediasrc: the GStreamer source that lets WebKitGTK's media player play addresses of the
// application's own schemes (velto-media://…). It runs in WebKit's web process, which loads it
// from GST_PLUGIN_PATH; the shell names the schemes in VELTO_PLAYER_SCHEMES (comma-separated),
// allows them to the player (WEBKIT_GST_ALLOWED_URI_PROTOCOLS) and gives the socket of its
// answering server in VELTO_PLAYER_SOCKET (gtk/player_socket.hpp).
//
// The source is random-access: every read that does not continue the open answer asks the
// server for "Range: bytes={offset}-"; the server answers at most 4 MiB at a time, so a long
// file is fetched piece by piece, as over HTTP. Each request is logged at INFO on the category
// "veltomediasrc".
//
// Thread-safety: GStreamer calls the source on its streaming thread; unlock() may come from
// another thread and cancels a read in progress.
#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <gst/base/gstbasesrc.h>
#include <gst/gst.h>

#include <cstdlib>
#include <cstring>
#include <list>
#include <string>
#include <vector>

namespace {

GST_DEBUG_CATEGORY_STATIC(velto_media_src_debug);
#define GST_CAT_DEFAULT velto_media_src_debug

constexpr guint64 kUnknownSize = G_MAXUINT64;
// Reads go through blocks of 64 KiB, of which the last few are kept: the type finders and the
// demuxer read small, overlapping pieces here and there (the head, the index at the end), and
// each piece that missed would cost a request. An answer (at most 4 MiB) holds whole blocks.
constexpr guint64 kBlockBytes = 64 * 1024;
constexpr std::size_t kKeptBlocks = 8;

struct Block {
  guint64 index;
  std::vector<guint8> bytes;  // kBlockBytes, fewer only for the file's last block
};

struct VeltoMediaSrc {
  GstBaseSrc parent;
  gchar* uri;
  GCancellable* cancellable;
  GSocketConnection* connection;  // the open answer, or nullptr
  GDataInputStream* body;         // its body
  guint64 body_offset;            // file position of the body's next byte
  guint64 body_left;              // bytes the body still holds
  guint64 size;                   // the file's size once an answer told it
  std::list<Block>* blocks;       // the blocks read last, newest at the back
};

struct VeltoMediaSrcClass {
  GstBaseSrcClass parent_class;
};

GType velto_media_src_get_type();
void uri_handler_init(gpointer iface, gpointer);

#define VELTO_MEDIA_SRC(obj) (reinterpret_cast<VeltoMediaSrc*>(obj))

G_DEFINE_TYPE_WITH_CODE(VeltoMediaSrc, velto_media_src, GST_TYPE_BASE_SRC,
                        G_IMPLEMENT_INTERFACE(GST_TYPE_URI_HANDLER, uri_handler_init))

GstStaticPadTemplate src_template =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

void close_answer(VeltoMediaSrc* self) {
  if (self->body) g_clear_object(&self->body);
  if (self->connection) {
    g_io_stream_close(G_IO_STREAM(self->connection), nullptr, nullptr);
    g_clear_object(&self->connection);
  }
  self->body_left = 0;
}

// "Name: value" -> value, when the line's name is `name` (any case).
const char* header_value(const char* line, const char* name) {
  const std::size_t n = std::strlen(name);
  if (g_ascii_strncasecmp(line, name, n) != 0 || line[n] != ':') return nullptr;
  const char* v = line + n + 1;
  while (*v == ' ' || *v == '\t') ++v;
  return v;
}

enum class Opened { kOk, kEnd, kError };

// Asks the server for the bytes from `offset` on and reads the answer's head.
Opened open_answer(VeltoMediaSrc* self, guint64 offset) {
  close_answer(self);
  const char* path = g_getenv("VELTO_PLAYER_SOCKET");
  if (path == nullptr || *path == '\0') {
    GST_ELEMENT_ERROR(self, RESOURCE, NOT_FOUND, ("no media server for %s", self->uri),
                      ("VELTO_PLAYER_SOCKET is not set"));
    return Opened::kError;
  }
  GError* error = nullptr;
  GSocketClient* client = g_socket_client_new();
  GSocketAddress* address = g_unix_socket_address_new(path);
  self->connection =
      g_socket_client_connect(client, G_SOCKET_CONNECTABLE(address), self->cancellable, &error);
  g_object_unref(address);
  g_object_unref(client);
  if (self->connection == nullptr) {
    GST_ELEMENT_ERROR(self, RESOURCE, OPEN_READ, ("cannot reach the media server"),
                      ("%s", error->message));
    g_error_free(error);
    return Opened::kError;
  }
  GST_INFO_OBJECT(self, "request %s Range: bytes=%" G_GUINT64_FORMAT "-", self->uri, offset);
  gchar* request = g_strdup_printf("GET %s HTTP/1.1\r\nRange: bytes=%" G_GUINT64_FORMAT
                                   "-\r\nConnection: close\r\n\r\n",
                                   self->uri, offset);
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(self->connection));
  const gboolean sent = g_output_stream_write_all(out, request, std::strlen(request), nullptr,
                                                  self->cancellable, &error);
  g_free(request);
  if (!sent) {
    GST_ELEMENT_ERROR(self, RESOURCE, WRITE, ("cannot ask the media server"),
                      ("%s", error->message));
    g_error_free(error);
    close_answer(self);
    return Opened::kError;
  }

  self->body = g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(self->connection)));
  g_data_input_stream_set_newline_type(self->body, G_DATA_STREAM_NEWLINE_TYPE_CR_LF);
  int status = 0;
  guint64 start = 0, end = 0, total = kUnknownSize, length = kUnknownSize;
  bool have_range = false;
  for (int line_no = 0;; ++line_no) {
    gsize n = 0;
    gchar* line = g_data_input_stream_read_line(self->body, &n, self->cancellable, nullptr);
    if (line == nullptr) break;
    if (n == 0) {
      g_free(line);
      break;
    }
    if (line_no == 0) {
      (void)std::sscanf(line, "HTTP/1.%*d %d", &status);
    } else if (const char* v = header_value(line, "Content-Length")) {
      length = g_ascii_strtoull(v, nullptr, 10);
    } else if (const char* v = header_value(line, "Content-Range")) {
      unsigned long long s = 0, e = 0, t = 0;
      if (std::sscanf(v, "bytes %llu-%llu/%llu", &s, &e, &t) == 3) {
        start = s;
        end = e;
        total = t;
        have_range = true;
      } else if (std::sscanf(v, "bytes */%llu", &t) == 1) {
        total = t;
      }
    }
    g_free(line);
  }

  if (status == 416) {
    if (total != kUnknownSize) self->size = total;
    close_answer(self);
    return Opened::kEnd;
  }
  if ((status == 206 && have_range && start == offset && end >= start) ||
      (status == 200 && offset == 0 && length != kUnknownSize)) {
    self->size = status == 206 ? total : length;
    self->body_offset = offset;
    self->body_left = status == 206 ? end - start + 1 : length;
    return Opened::kOk;
  }
  gchar text[512] = {0};
  gsize got = 0;
  (void)g_input_stream_read_all(G_INPUT_STREAM(self->body), text, sizeof text - 1, &got,
                                self->cancellable, nullptr);
  GST_ELEMENT_ERROR(self, RESOURCE, READ, ("%s", got ? text : "the media server refused"),
                    ("status %d for %s from %" G_GUINT64_FORMAT, status, self->uri, offset));
  close_answer(self);
  return Opened::kError;
}

gboolean src_start(GstBaseSrc* base) {
  auto* self = VELTO_MEDIA_SRC(base);
  if (self->uri == nullptr) {
    GST_ELEMENT_ERROR(self, RESOURCE, NOT_FOUND, ("no address to play"), (nullptr));
    return FALSE;
  }
  self->size = kUnknownSize;
  // The first answer tells the size; an empty file answers 416.
  const Opened opened = open_answer(self, 0);
  if (opened == Opened::kEnd && self->size == kUnknownSize) self->size = 0;
  return opened != Opened::kError;
}

gboolean src_stop(GstBaseSrc* base) {
  auto* self = VELTO_MEDIA_SRC(base);
  close_answer(self);
  self->blocks->clear();  // the file may have changed before the next start
  return TRUE;
}

gboolean src_get_size(GstBaseSrc* base, guint64* size) {
  auto* self = VELTO_MEDIA_SRC(base);
  if (self->size == kUnknownSize) return FALSE;
  *size = self->size;
  return TRUE;
}

gboolean src_is_seekable(GstBaseSrc*) { return TRUE; }

gboolean src_unlock(GstBaseSrc* base) {
  g_cancellable_cancel(VELTO_MEDIA_SRC(base)->cancellable);
  return TRUE;
}

gboolean src_unlock_stop(GstBaseSrc* base) {
  auto* self = VELTO_MEDIA_SRC(base);
  close_answer(self);  // a read was cut off: its answer is no longer whole
  g_cancellable_reset(self->cancellable);
  return TRUE;
}

// Block `index` of the file: kept, or read from the open answer when it is there, else from a
// new answer that starts at the block. nullptr after an error (posted) or a cancelled read.
const Block* block_at(VeltoMediaSrc* self, guint64 index, GstFlowReturn* flow) {
  for (auto it = self->blocks->begin(); it != self->blocks->end(); ++it) {
    if (it->index != index) continue;
    // Moved to the back in place: no block is copied and no other element moves.
    self->blocks->splice(self->blocks->end(), *self->blocks, it);
    return &self->blocks->back();
  }
  const guint64 start = index * kBlockBytes;
  Block block{index,
              std::vector<guint8>(static_cast<std::size_t>(MIN(kBlockBytes, self->size - start)))};
  std::size_t filled = 0;
  while (filled < block.bytes.size()) {
    const guint64 at = start + filled;
    if (self->body == nullptr || self->body_left == 0 || at != self->body_offset) {
      const Opened opened = open_answer(self, at);
      if (opened != Opened::kOk) {
        if (opened == Opened::kEnd) {
          GST_ELEMENT_ERROR(self, RESOURCE, READ, ("the media file became shorter"), (nullptr));
        }
        *flow = g_cancellable_is_cancelled(self->cancellable) ? GST_FLOW_FLUSHING : GST_FLOW_ERROR;
        return nullptr;
      }
    }
    const gsize part =
        static_cast<gsize>(MIN(static_cast<guint64>(block.bytes.size() - filled), self->body_left));
    gsize got = 0;
    GError* error = nullptr;
    const gboolean ok =
        g_input_stream_read_all(G_INPUT_STREAM(self->body), block.bytes.data() + filled, part, &got,
                                self->cancellable, &error);
    if (!ok || got == 0) {
      const bool cancelled = g_cancellable_is_cancelled(self->cancellable);
      if (!cancelled) {
        GST_ELEMENT_ERROR(self, RESOURCE, READ, ("the media answer ended early"),
                          ("%s", error ? error->message : "no bytes"));
      }
      if (error) g_error_free(error);
      close_answer(self);
      *flow = cancelled ? GST_FLOW_FLUSHING : GST_FLOW_ERROR;
      return nullptr;
    }
    filled += got;
    self->body_offset += got;
    self->body_left -= got;
  }
  self->blocks->push_back(std::move(block));
  if (self->blocks->size() > kKeptBlocks) self->blocks->pop_front();
  return &self->blocks->back();
}

// Fills the buffer whole (GStreamer's pull mode expects it); shorter only at the end of the file.
GstFlowReturn src_create(GstBaseSrc* base, guint64 offset, guint length, GstBuffer** out) {
  auto* self = VELTO_MEDIA_SRC(base);
  GST_LOG_OBJECT(self, "create offset %" G_GUINT64_FORMAT " length %u", offset, length);
  if (self->size == kUnknownSize || offset >= self->size) return GST_FLOW_EOS;
  const guint64 want = MIN(static_cast<guint64>(length), self->size - offset);
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, static_cast<gsize>(want), nullptr);
  GstMapInfo map;
  gst_buffer_map(buffer, &map, GST_MAP_WRITE);
  GstFlowReturn flow = GST_FLOW_OK;
  for (guint64 done = 0; done < want;) {
    const guint64 at = offset + done;
    const Block* block = block_at(self, at / kBlockBytes, &flow);
    if (block == nullptr) break;
    const guint64 inside = at - block->index * kBlockBytes;
    const guint64 n = MIN(want - done, static_cast<guint64>(block->bytes.size()) - inside);
    std::memcpy(map.data + done, block->bytes.data() + inside, static_cast<std::size_t>(n));
    done += n;
  }
  gst_buffer_unmap(buffer, &map);
  if (flow != GST_FLOW_OK) {
    gst_buffer_unref(buffer);
    return flow;
  }
  GST_BUFFER_OFFSET(buffer) = offset;
  GST_BUFFER_OFFSET_END(buffer) = offset + want;
  *out = buffer;
  return GST_FLOW_OK;
}

void src_finalize(GObject* object) {
  auto* self = VELTO_MEDIA_SRC(object);
  close_answer(self);
  g_free(self->uri);
  g_object_unref(self->cancellable);
  delete self->blocks;
  G_OBJECT_CLASS(velto_media_src_parent_class)->finalize(object);
}

void velto_media_src_init(VeltoMediaSrc* self) {
  self->uri = nullptr;
  self->cancellable = g_cancellable_new();
  self->connection = nullptr;
  self->body = nullptr;
  self->body_offset = 0;
  self->body_left = 0;
  self->size = kUnknownSize;
  self->blocks = new std::list<Block>();
}

void velto_media_src_class_init(VeltoMediaSrcClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = src_finalize;
  auto* element = GST_ELEMENT_CLASS(klass);
  gst_element_class_add_static_pad_template(element, &src_template);
  gst_element_class_set_static_metadata(element, "Velto media source", "Source/File",
                                        "Reads the application's media through its shell", "Velto");
  auto* base = GST_BASE_SRC_CLASS(klass);
  base->start = src_start;
  base->stop = src_stop;
  base->get_size = src_get_size;
  base->is_seekable = src_is_seekable;
  base->unlock = src_unlock;
  base->unlock_stop = src_unlock_stop;
  base->create = src_create;
}

// --- the URI handler ---

const gchar* const* handler_protocols(GType) {
  static gchar** protocols = [] {
    const char* names = g_getenv("VELTO_PLAYER_SCHEMES");
    return g_strsplit(names && *names ? names : "velto-media", ",", -1);
  }();
  return protocols;
}

GstURIType handler_type(GType) { return GST_URI_SRC; }

gchar* handler_get_uri(GstURIHandler* handler) { return g_strdup(VELTO_MEDIA_SRC(handler)->uri); }

gboolean handler_set_uri(GstURIHandler* handler, const gchar* uri, GError**) {
  auto* self = VELTO_MEDIA_SRC(handler);
  g_free(self->uri);
  self->uri = g_strdup(uri);
  return TRUE;
}

void uri_handler_init(gpointer iface, gpointer) {
  auto* i = static_cast<GstURIHandlerInterface*>(iface);
  i->get_type = handler_type;
  i->get_protocols = handler_protocols;
  i->get_uri = handler_get_uri;
  i->set_uri = handler_set_uri;
}

gboolean plugin_init(GstPlugin* plugin) {
  GST_DEBUG_CATEGORY_INIT(velto_media_src_debug, "veltomediasrc", 0, "Velto media source");
  return gst_element_register(plugin, "veltomediasrc", GST_RANK_PRIMARY,
                              velto_media_src_get_type());
}

}  // namespace

#define PACKAGE "velto"  // read by GST_PLUGIN_DEFINE
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, veltomedia,
                  "Plays the application's own media addresses", plugin_init, "0.1.6",
                  "Proprietary", "velto", "https://velto.app")
