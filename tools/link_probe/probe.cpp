// Links one layer's library whole, with only the libraries below it: a call against the layers does not
// resolve and the probe fails to link.
int main() { return 0; }
