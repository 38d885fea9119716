/* A gdk-pixbuf client: loads a picture at a size, as file managers and viewers do, and prints
 * the size it got and the colour at its centre. usage: pixbuf_client FILE WIDTH HEIGHT */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  GError* error = NULL;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_size(argv[1], atoi(argv[2]), atoi(argv[3]), &error);
  if (pixbuf == NULL) {
    fprintf(stderr, "pixbuf_client: %s\n", error != NULL ? error->message : "no picture");
    return 1;
  }
  const int w = gdk_pixbuf_get_width(pixbuf);
  const int h = gdk_pixbuf_get_height(pixbuf);
  const guchar* p = gdk_pixbuf_get_pixels(pixbuf) + (h / 2) * gdk_pixbuf_get_rowstride(pixbuf) +
                    (w / 2) * gdk_pixbuf_get_n_channels(pixbuf);
  printf("%d %d %d %d %d\n", w, h, p[0], p[1], p[2]);
  g_object_unref(pixbuf);
  return 0;
}
