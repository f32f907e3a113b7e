#include "ui/common/MondrianIcon.h"

#include "resources/mondrian.xpm"

wxIcon MondrianIcon() {
    return wxIcon(mondrian_xpm);
}
