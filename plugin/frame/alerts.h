// plugin/frame/alerts.h — the plug-in's alerts.
//
// alert_error is the error routine the plug-in installs for the shared
// routines of common/ (and uses for its model files): the message alone
// goes to the host's alert box, the routine name is not shown, and the
// caller then returns its failure value.  alert_message serves the settings
// and the modelling tools; its number is not used.  shared_message_box is
// the message box of the shared routines (platform/message_sink.h): a box
// without owner and caption.
#pragma once

void alert_error(const char *message, const char *routine);
void alert_message(const char *message, int number);
void shared_message_box(const char *text);
