// brindle-receipt-filter: turns one picked image on standard input into a stored receipt on standard
// output (run_receipt_filter). The server runs it once per photo (core/media/receipt_helper.h), so
// that image decoding happens in a process of its own that loads the image libraries and nothing
// else: neither the window's nor the command line's process loads them, and a file that crashes a
// decoder ends only this one.

#include "core/media/receipt_image.h"

#include <iostream>

int main(int argc, char**) {
    if (argc != 1) {
        std::cerr << "brindle-receipt-filter takes no arguments: the image comes on standard input.\n";
        return 2;
    }
    std::ios::sync_with_stdio(false);
    return brindle::run_receipt_filter(std::cin, std::cout);
}
