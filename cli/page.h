// kvt page: the page that carries a patch, for a browser to apply it.
#pragma once

// Runs `kvt page` on the words that follow "page"; kvt's exit status.
int page_command(int count, char **words);
