#include "ui/vorlend/ChoiceEntries.h"

#include <gtk/gtk.h>

#include <wx/choice.h>

namespace {
// Up to here GTK's popup menu fills in a few milliseconds and looks as users know it.
constexpr size_t kEntriesAsMenuAtMost = 200;
// Marks a combo box that was switched to the list form.
constexpr char kShownAsList[] = "vorlend-shown-as-list";

// GTK's combo box shows its entries as a menu, which for each entry put in walks every item it
// already has: 2 000 entries take seconds and 10 000 take minutes. Shown as a list (a tree
// view popup, the combo box's other form), an entry costs the same however many there are.
GtkCssProvider* ListPopupStyle() {
    static GtkCssProvider* const style = [] {
        GtkCssProvider* provider = gtk_css_provider_new();
        gtk_css_provider_load_from_data(provider, "combobox { -GtkComboBox-appears-as-list: 1; }",
                                        -1, nullptr);
        return provider;
    }();
    return style;
}
} // namespace

void PrepareChoiceForEntries(wxChoice& choice, size_t entries) {
    GtkWidget* comboBox = choice.GetHandle();
    if (entries <= kEntriesAsMenuAtMost || g_object_get_data(G_OBJECT(comboBox), kShownAsList)) {
        return;
    }
    g_object_set_data(G_OBJECT(comboBox), kShownAsList, GINT_TO_POINTER(1));
    gtk_style_context_add_provider(gtk_widget_get_style_context(comboBox),
                                   GTK_STYLE_PROVIDER(ListPopupStyle()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // GTK applies a new style when it next draws, after the entries would have gone into the
    // menu; told that its style changed, the combo box takes its new form at once.
    g_signal_emit_by_name(comboBox, "style-updated");
    // The box itself would measure every entry's text to be as wide as the widest; store names
    // have at most four characters, so the shown entry's width serves.
    if (GtkWidget* shown = gtk_bin_get_child(GTK_BIN(comboBox)); shown && GTK_IS_CELL_VIEW(shown)) {
        gtk_cell_view_set_fit_model(GTK_CELL_VIEW(shown), FALSE);
    }
}
