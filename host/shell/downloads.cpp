// The app offers no downloads: every download the engine starts (a context
// menu item, a response it cannot show, a link with a download attribute) is
// cancelled before it has a destination, so the engine never writes, or
// replaces and then deletes, a file.
#include "shell_private.h"

namespace ivrel::shell {
namespace {

gboolean on_decide_destination(WebKitDownload* download, gchar*, gpointer) {
  // Handled, with no destination: the download waits for one and is cancelled.
  webkit_download_cancel(download);
  return TRUE;
}

void on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer) {
  // Cancelling here may be too late to stop the engine from asking for a
  // destination; the handler above answers that request with none.
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  webkit_download_cancel(download);
}

}  // namespace

void refuse_downloads(shell_state& s) {
  // The session outlives the view; the handler goes with the view.
  g_signal_connect_object(webkit_web_view_get_network_session(s.view), "download-started",
                          G_CALLBACK(on_download_started), s.view, G_CONNECT_DEFAULT);
}

}  // namespace ivrel::shell
