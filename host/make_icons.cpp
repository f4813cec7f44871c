// Build step: scales the logo to Brindle's icon sizes and writes the window icon as C++ source.
//   make_icons LOGO.png OUTPUT_DIRECTORY
// writes brindle-32.png, brindle-128.png, brindle-256.png and window_icon.cpp into the directory.

#include <cstdio>
#include <fstream>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <string>

// Works in two passes: the first loads the logo once and saves a square PNG for each size, the
// second reads the 32 and 128 pixel files back and prints their bytes as C++ arrays. The second
// pass depends on the files the first has just saved, so their order matters. Wrong usage returns
// 2; a logo that cannot be loaded or an icon that cannot be saved returns 1 with the library's
// message.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icons LOGO.png OUTPUT_DIRECTORY\n");
        return 2;
    }
    GError* error = nullptr;
    GdkPixbuf* logo = gdk_pixbuf_new_from_file(argv[1], &error);
    if (!logo) {
        std::fprintf(stderr, "make_icons: %s\n", error->message);
        return 1;
    }
    std::string directory = argv[2];
    for (int size : {32, 128, 256}) {
        GdkPixbuf* icon = gdk_pixbuf_scale_simple(logo, size, size, GDK_INTERP_HYPER);
        std::string file = directory + "/brindle-" + std::to_string(size) + ".png";
        gboolean saved = gdk_pixbuf_save(icon, file.c_str(), "png", &error, nullptr);
        g_object_unref(icon);
        if (!saved) {
            std::fprintf(stderr, "make_icons: %s\n", error->message);
            return 1;
        }
    }
    g_object_unref(logo);

    std::ofstream source(directory + "/window_icon.cpp");
    source
        << "// Made by make_icons at build time.\n#include \"host/window_icon.h\"\n\nnamespace brindle {\n";
    for (int size : {32, 128}) {
        std::ifstream png(directory + "/brindle-" + std::to_string(size) + ".png", std::ios::binary);
        source << "\nstatic const unsigned char icon_" << size << "[] = {";
        std::size_t count = 0;
        // A new row starts when count is a multiple of 16. Going through unsigned char keeps bytes
        // from 128 up positive: the first byte of a PNG, 0x89, prints as 137, not -119.
        for (char c; png.get(c); ++count)
            source << (count % 16 ? " " : "\n    ") << static_cast<int>(static_cast<unsigned char>(c)) << ",";
        source << "\n};\n";
    }
    source
        << "\nstd::span<const unsigned char> window_icon_png() {\n    return {icon_32, sizeof icon_32};\n}\n"
           "\nstd::span<const unsigned char> about_logo_png() {\n    return {icon_128, sizeof icon_128};\n}\n"
           "\n} // namespace brindle\n";
    return source ? 0 : 1;
}
