#include "ui/common/MondrianIcon.h"

wxIcon MondrianIcon() {
    return wxIcon("mondrian"); // the icon resource of that name, at its default size
}
