"""Independent generator, reader and validator of package files, for tests.

    codec     fixed fields, packed index, strings, name entries, tag element index
    tags      property tags and untagged values
    writer    package from a declarative description (`build`)
    reader    package file to plain data, with every fault met (`read_package`)
    check     structure validation of written packages (`check_package`)
    fixtures  named packages for the loader's tests
"""
